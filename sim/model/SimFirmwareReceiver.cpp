/*
 * Runs a firmware update as a state machine driven by single bytes and a block timeout. Reboot()
 * starts it, the restart byte moves it to WaitingReady, and the owner must then call
 * BeginReceiving() before blocks are taken. From there it ends in Done on an answered EOT or in
 * Failed after too many rejects. Nothing is sent from here: each call returns a reaction that the
 * owner queues, later reporting the time of writing through SetAnswerWritten().
 */
#include "sim/model/SimFirmwareReceiver.h"

#include "sim/model/SimWire.h"

namespace {

// The tenth reject in a row gives up, so at most nine NAKs go out before CAN CAN.
constexpr int MAX_REJECTS_IN_ROW = 10;

}  // namespace

// Clears the progress of the last update but keeps the NAK, flood and silence settings. Block
// numbers start at 1, so 0 in m_nForcedNakBlock matches no block.
void CSimFirmwareReceiver::Reboot()
{
    m_state = ESimUpdate::Restarting;
    m_block.clear();
    m_bCollecting = false;
    m_nExpected = 1;
    m_nForcedNakBlock = 0;
    m_nRejectsInRow = 0;
    m_image.clear();
    m_timings.clear();
    m_nAccepted = 0;
    m_nRejected = 0;
    m_nEots = 0;
}

void CSimFirmwareReceiver::BeginReceiving()
{
    m_state = ESimUpdate::Receiving;
}

CSimFirmwareReceiver::SReaction CSimFirmwareReceiver::OnByte(uint8_t byte, Clock::time_point now)
{
    SReaction reaction;
    switch (m_state) {
    case ESimUpdate::Restarting:
        if (byte == sim_wire::RESTART_ANSWER) {
            m_state = ESimUpdate::WaitingReady;
            reaction.consumed = true;
            reaction.restartAnswered = true;
        }
        return reaction;
    case ESimUpdate::Receiving:
        return OnReceivingByte(byte, now);
    case ESimUpdate::Done:
        if (byte == sim_wire::EOT) {
            ++m_nEots;
            reaction.consumed = true;
        }
        return reaction;
    // In the remaining states no byte is consumed, so the owner can treat it as text.
    default:
        return reaction;
    }
}

CSimFirmwareReceiver::SReaction CSimFirmwareReceiver::OnReceivingByte(uint8_t byte, Clock::time_point now)
{
    SReaction reaction;
    // Inside a block every byte is data, even one equal to SOH or EOT.
    if (m_bCollecting) {
        m_block.push_back(byte);
        m_lastBlockByte = now;
        if (m_block.size() < sim_wire::BLOCK_SIZE) {
            reaction.consumed = true;
            return reaction;
        }
        m_bCollecting = false;
        reaction = AnswerBlock();
        // Set after AnswerBlock(), whose reaction replaces the whole struct.
        reaction.consumed = true;
        return reaction;
    }
    if (byte == sim_wire::SOH) {
        m_block.assign(1, byte);
        m_bCollecting = true;
        m_firstBlockByte = now;
        m_lastBlockByte = now;
        reaction.consumed = true;
    } else if (byte == sim_wire::EOT) {
        ++m_nEots;
        reaction.consumed = true;
        // A silent terminal counts the EOT but stays in Receiving and sends no ACK.
        if (!SilentNow()) {
            m_state = ESimUpdate::Done;
            m_doneAt = now;
            reaction.answer.assign(1, static_cast<char>(sim_wire::ACK));
            reaction.firstByte = now;
            reaction.lastByte = now;
            reaction.unitBytes = 1;
        }
    }
    return reaction;
}

CSimFirmwareReceiver::SReaction CSimFirmwareReceiver::AnswerBlock()
{
    if (SilentNow())
        return {};
    // Returns before Reject(), so a flood never adds to the rejects in a row and cannot end the
    // update.
    if (m_bNakFlood) {
        ++m_nRejected;
        return {};
    }
    // With m_nNakEvery = 5, blocks 5, 10, 15 are each refused once although valid;
    // m_nForcedNakBlock remembers the number, so the repeat is accepted. A damaged block does not
    // use up its forced NAK.
    const bool valid = sim_wire::IsValidBlock(m_block.data(), m_nExpected);
    const bool forced = valid && m_nNakEvery != 0 && m_nExpected % static_cast<int>(m_nNakEvery) == 0 &&
                        m_nForcedNakBlock != m_nExpected;
    SReaction reaction;
    if (!valid || forced) {
        if (forced)
            m_nForcedNakBlock = m_nExpected;
        reaction = Reject();
    } else {
        m_image.insert(m_image.end(), m_block.begin() + sim_wire::BLOCK_DATA_OFFSET,
                       m_block.begin() + sim_wire::BLOCK_CHECK_OFFSET);
        ++m_nExpected;
        ++m_nAccepted;
        m_nRejectsInRow = 0;
        reaction.answer.assign(1, static_cast<char>(sim_wire::ACK));
        // The size before push_back is the index of the entry added next.
        reaction.timing = m_timings.size();
        m_timings.push_back({m_firstBlockByte, m_lastBlockByte, {}, true});
    }
    reaction.firstByte = m_firstBlockByte;
    reaction.lastByte = m_lastBlockByte;
    reaction.unitBytes = sim_wire::BLOCK_SIZE;
    return reaction;
}

// Shared by bad blocks and timeouts, so both count towards the limit. unitBytes stays 0 here;
// AnswerBlock() fills it in afterwards, a timeout leaves it.
CSimFirmwareReceiver::SReaction CSimFirmwareReceiver::Reject()
{
    ++m_nRejected;
    SReaction reaction;
    if (++m_nRejectsInRow >= MAX_REJECTS_IN_ROW) {
        m_state = ESimUpdate::Failed;
        reaction.answer.assign(2, static_cast<char>(sim_wire::CAN));
    } else {
        reaction.answer.assign(1, static_cast<char>(sim_wire::NAK));
    }
    reaction.timing = m_timings.size();
    m_timings.push_back({m_firstBlockByte, m_lastBlockByte, {}, false});
    return reaction;
}

std::optional<CSimFirmwareReceiver::Clock::time_point> CSimFirmwareReceiver::BlockDeadline(
    Clock::duration timeout) const
{
    if (!m_bCollecting)
        return std::nullopt;
    // Counted from the last byte, so each new byte moves the deadline on.
    return m_lastBlockByte + timeout;
}

CSimFirmwareReceiver::SReaction CSimFirmwareReceiver::OnBlockTimeout()
{
    // Collecting ends even when silent; otherwise BlockDeadline() would keep returning the same
    // expired time.
    m_bCollecting = false;
    m_block.clear();
    if (SilentNow())
        return {};
    return Reject();
}

void CSimFirmwareReceiver::SetAnswerWritten(std::size_t timing, Clock::time_point when)
{
    if (timing < m_timings.size())
        m_timings[timing].answerWritten = when;
}
