/*
 * Runs an update as three steps driven by received bytes: the restart wait, the ready wait and the
 * block exchange. Each wait counts its bytes and feeds a mark detector; the block exchange turns
 * ACK and NAK into a counter from which AnswerBlockRequest picks a block, an EOT or the finish.
 * The listener hears of a step before its bytes go to the writer.
 */
#include "firmware/protocol/TransferEngine.h"

#include "core/protocol/CommandSender.h"
#include "core/protocol/ReceiveState.h"

namespace {
// Counts the byte; true when it is past the bound and must not be examined.
bool WaitBoundExceeded(int& count, int bound)
{
    // With a bound of 100, the counts 0 to 100 let 101 bytes through; the 102nd finds 101, ends
    // the wait and leaves the count at 0 for the next attempt.
    const int before = count++;
    if (before <= bound)
        return false;
    count = 0;
    return true;
}
}  // namespace

CTransferEngine::CTransferEngine(CReceiveState& nRxState, const SFirmwareImage& image, IByteWriter& writer,
                                 ITransferListener& listener)
    : m_nRxState(nRxState), m_image(image), m_writer(writer), m_listener(listener)
{
}

void CTransferEngine::SetFwBlock(int nBlock)
{
    // The armed block was chosen for the old counter, so it is withdrawn before the counter
    // changes.
    m_writer.WithdrawAnswer();
    m_nFwBlock = nBlock;
}

void CTransferEngine::OnRestartWaitByte(uint8_t byte)
{
    if (WaitBoundExceeded(m_nRestartWaitCount, RESTART_WAIT_BOUND)) {
        m_listener.OnTransferEvent({ETransferEvent::RestartWaitExhausted});
        m_nRxState.UpdateWaitExhausted();
        return;
    }
    if (!m_restartMark.Take(byte))
        return;
    m_nRestartWaitCount = 0;
    m_listener.OnTransferEvent({ETransferEvent::RestartSeen});
    // The state moves on before the answer goes out, so the terminal's reply already belongs to
    // the ready wait.
    m_nRxState.RestartMarkSeen();
    const uint8_t answer = FW_RESTART_ANSWER;
    MostComman::Send(m_writer, MostComman::CCommandBytes::Byte(answer));
}

void CTransferEngine::OnReadyWaitByte(uint8_t byte)
{
    if (WaitBoundExceeded(m_nReadyWaitCount, READY_WAIT_BOUND)) {
        m_listener.OnTransferEvent({ETransferEvent::ReadyWaitExhausted});
        m_nRxState.UpdateWaitExhausted();
        return;
    }
    if (!m_readyMark.Take(byte))
        return;
    m_nReadyWaitCount = 0;
    m_nRxState.ReadyMarkSeen();
    m_listener.OnTransferEvent({ETransferEvent::ReadySeen});
    m_nFwBlock = 1;
    // No block has the number 0, so a first NAK sends block 1 without being reported as a repeat.
    m_nLastAnswered = 0;
}

void CTransferEngine::OnBlockByte(uint8_t byte)
{
    if (byte == FW_ACK)
        ++m_nFwBlock;
    else if (byte != FW_NAK)
        return;
    AnswerBlockRequest(byte == FW_NAK);
}

void CTransferEngine::AnswerBlockRequest(bool bNak)
{
    const int c = m_nFwBlock;
    // Derived afresh on every answer: the image may have been replaced since
    // the last one. A counter past N + 3 (a shorter image loaded during the
    // transfer) has nothing left to send.
    const int n = m_image.nFirmwareLen / static_cast<int>(FW_BLOCK_DATA);
    // With 300 bytes, n is 2: blocks 1 and 2 are full, block 3 carries the last 44 bytes, counter
    // 4 sends the EOT, 5 finishes and 6 gets no answer. With exactly 256 bytes n is 2 as well, and
    // block 3 is all padding.
    if (c > n + 3)
        return;
    // Worked out before m_nLastAnswered takes the new counter, or every NAK would look like a
    // repeat.
    const bool resend = bNak && c == m_nLastAnswered;
    m_nLastAnswered = c;
    if (c <= n + 1) {
        m_listener.OnTransferEvent(
            {.kind = ETransferEvent::BlockSent, .block = c, .fullBlocks = n, .resend = resend});
        SendBlock(c);
        if (c <= n)  // the next answer is a block too
            ArmBlock(c + 1);
    } else if (c == n + 2) {
        m_listener.OnTransferEvent({.kind = ETransferEvent::EotSent, .block = c, .resend = resend});
        SendEot();
    } else {
        Finish();
    }
}

FwBlock CTransferEngine::Block(int nBlock) const
{
    return BuildFwBlock(m_image.abFirmware.data(), static_cast<std::size_t>(m_image.nFirmwareLen), nBlock);
}

void CTransferEngine::SendBlock(int nBlock)
{
    m_abFwBlockBuf = Block(nBlock);
    m_writer.RequestWrite(CLineBytes(m_abFwBlockBuf));
}

void CTransferEngine::ArmBlock(int nBlock)
{
    // The engine still requests this block itself when the ACK reaches OnBlockByte.
    const FwBlock next = Block(nBlock);
    m_writer.ArmAnswer(FW_ACK, CLineBytes(next));
}

void CTransferEngine::SendEot()
{
    const uint8_t eot = FW_EOT;
    m_writer.RequestWrite(CLineBytes::Byte(eot));
}

void CTransferEngine::Finish()
{
    m_listener.OnTransferEvent({ETransferEvent::Done});
    m_nRxState.UpdateFinished();
    SendEot();
}
