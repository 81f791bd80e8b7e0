#pragma once

// Firmware transfer engine: carries an update from the terminal's restart to
// the end of transmission, one received byte at a time.
//
//   RX_FW_WAIT_RESTART  OnRestartWaitByte: "3" then "2" -> send 0x02, go on to
//                       RX_FW_WAIT_READY; the 3002nd byte without it ends the wait.
//   RX_FW_WAIT_READY    OnReadyWaitByte: "..:" -> RX_FW_BLOCKS, block counter 1;
//                       the 102nd byte without it ends the wait.
//   RX_FW_BLOCKS        OnBlockByte: ACK moves the counter on, NAK repeats; the
//                       answer is block c, the padded last block, EOT, or (after
//                       the EOT is acknowledged) success and a second EOT.
//
// With each block sent, the next block is handed to the writer as the answer
// to a lone ACK (ByteWriter.h), so that it can leave as soon as the ACK is
// read. What would change that answer withdraws it first: a new block
// counter here, a replaced image through ImageWillChange, a command's move
// of the receive state through the line.
//
// Each step is reported to the listener as an event (TransferEvent.h); the
// engine writes no text. No timer anywhere: both waits are bounded by
// received bytes. The detectors' rings and byte counts are cleared only by a
// match or their own bound, so an abandoned attempt leaves them to the next
// one. All state is held here and in what the constructor is handed (receive
// state, image, writer, listener), so one engine serves one line and several
// can run side by side.

#include "core/protocol/ByteWriter.h"
#include "core/protocol/ReceiveDispatcher.h"
#include "core/protocol/ReceiveState.h"
#include "firmware/protocol/FirmwareBlock.h"
#include "firmware/protocol/FirmwareImage.h"
#include "firmware/protocol/MarkDetector.h"
#include "firmware/protocol/TransferEvent.h"

#include <array>
#include <cstdint>

class CTransferEngine : public IFirmwareByteHandler {
public:
    // A wait ends on the byte that arrives when its count is above the bound.
    static constexpr int RESTART_WAIT_BOUND = 3000;
    static constexpr int READY_WAIT_BOUND = 100;

    CTransferEngine(CReceiveState& nRxState, const SFirmwareImage& image, IByteWriter& writer,
                    ITransferListener& listener);

    void OnRestartWaitByte(uint8_t byte) override;
    void OnReadyWaitByte(uint8_t byte) override;
    void OnBlockByte(uint8_t byte) override;

    // Transfer file: the next NAK re-sends block 1, the next ACK sends block 2.
    void SetFwBlock(int nBlock);
    // Called before the image the engine sends is loaded anew.
    void ImageWillChange() { m_writer.WithdrawAnswer(); }
    int BlockCounter() const { return m_nFwBlock; }
    int RestartWaitCount() const { return m_nRestartWaitCount; }
    int ReadyWaitCount() const { return m_nReadyWaitCount; }

private:
    void AnswerBlockRequest(bool bNak);
    // Block `nBlock` of the image as it is now.
    FwBlock Block(int nBlock) const;
    void SendBlock(int nBlock);
    void ArmBlock(int nBlock);
    void SendEot();
    void Finish();

    CReceiveState& m_nRxState;
    const SFirmwareImage& m_image;
    IByteWriter& m_writer;
    ITransferListener& m_listener;

    CMarkDetector m_restartMark{FW_RESTART_MARK};
    int m_nRestartWaitCount = 0;
    CMarkDetector m_readyMark{FW_READY_MARK};
    int m_nReadyWaitCount = 0;
    int m_nFwBlock = 0;
    // The counter of the last answer: a NAK at the same counter repeats it.
    int m_nLastAnswered = 0;
    FwBlock m_abFwBlockBuf{};
};
