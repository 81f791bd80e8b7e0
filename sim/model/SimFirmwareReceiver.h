#pragma once

// The terminal's side of a firmware update, fed one received byte at a time:
// after "reboot" it waits for the byte 0x02, then (once the owner has printed
// the ready text and asked for block 1) collects 132-byte blocks, checks
// each (SOH, expected number mod 256, 0x00, sum of the data bytes) and answers
// ACK or NAK; EOT is acknowledged and ends the update, one more EOT is taken
// silently. Blocks may arrive split over any number of reads. A block that is
// rejected ten times in a row ends the update with CAN CAN.
//
// Bytes that are no part of the update (text between blocks, everything
// outside an update) are left to the owner's line parser.

#include "sim/model/SimTerminalTypes.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class CSimFirmwareReceiver {
public:
    using Clock = std::chrono::steady_clock;

    struct SReaction {
        bool consumed = false;         // the byte belongs to the update, not to a text line
        bool restartAnswered = false;  // 0x02 arrived while restarting
        std::string answer;            // bytes to send at once (ACK, NAK, CAN CAN)
        std::optional<std::size_t> timing;  // the Timings() entry that `answer` closes
        // The received bytes `answer` answers: when the first and the last of
        // them were read, and how many there were; 0 when a timer, not a
        // byte, caused the answer.
        Clock::time_point firstByte{};
        Clock::time_point lastByte{};
        std::size_t unitBytes = 0;
    };

    void Reboot();
    // The ready text and the NAK for block 1 are on their way.
    void BeginReceiving();
    SReaction OnByte(uint8_t byte, Clock::time_point now);
    // A block cut short: when it counts as lost, and the NAK that follows.
    std::optional<Clock::time_point> BlockDeadline(Clock::duration timeout) const;
    SReaction OnBlockTimeout();
    void SetAnswerWritten(std::size_t timing, Clock::time_point when);

    void SetNakEvery(std::size_t k) { m_nNakEvery = k; }
    // A terminal stuck rejecting: blocks are counted as rejected and not
    // answered (the owner floods NAKs meanwhile).
    void SetNakFlood(bool flood) { m_bNakFlood = flood; }
    bool NakFlood() const { return m_bNakFlood; }
    void SetSilentAfterBlocks(std::size_t n) { m_nSilentAfter = n; }

    ESimUpdate State() const { return m_state; }
    const std::vector<uint8_t>& Image() const { return m_image; }
    const std::vector<SSimBlockTiming>& Timings() const { return m_timings; }
    std::size_t BlocksAccepted() const { return m_nAccepted; }
    std::size_t BlocksRejected() const { return m_nRejected; }
    std::size_t EotsReceived() const { return m_nEots; }
    Clock::time_point DoneAt() const { return m_doneAt; }

private:
    SReaction OnReceivingByte(uint8_t byte, Clock::time_point now);
    SReaction AnswerBlock();
    SReaction Reject();
    bool SilentNow() const { return m_nSilentAfter != 0 && m_nAccepted >= m_nSilentAfter; }

    ESimUpdate m_state = ESimUpdate::Idle;
    std::vector<uint8_t> m_block;
    Clock::time_point m_firstBlockByte{};
    Clock::time_point m_lastBlockByte{};
    Clock::time_point m_doneAt{};
    bool m_bCollecting = false;
    int m_nExpected = 1;
    int m_nForcedNakBlock = 0;
    int m_nRejectsInRow = 0;
    std::vector<uint8_t> m_image;
    std::vector<SSimBlockTiming> m_timings;
    std::size_t m_nAccepted = 0;
    std::size_t m_nRejected = 0;
    std::size_t m_nEots = 0;
    std::size_t m_nNakEvery = 0;
    bool m_bNakFlood = false;
    std::size_t m_nSilentAfter = 0;
};
