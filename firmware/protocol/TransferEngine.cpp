#include "firmware/protocol/TransferEngine.h"

#include "app/protocol/ReceiveState.h"
#include "serial/protocol/CommandSender.h"

namespace {
constexpr uint8_t RESTART_MARK_FIRST = '3';
constexpr uint8_t RESTART_MARK_LAST = '2';
constexpr uint8_t READY_MARK_DOT = '.';
constexpr uint8_t READY_MARK_LAST = ':';

// The byte `back` places before the write position of a three-byte ring.
uint8_t RingBefore(const std::array<uint8_t, 3>& ring, int pos, int back)
{
    return ring[static_cast<std::size_t>((pos + 3 - back) % 3)];
}

// Stores the byte; a last mark byte that did not complete the mark keeps the
// write position, so the next byte takes its place.
void StoreInRing(std::array<uint8_t, 3>& ring, int& pos, uint8_t byte, uint8_t markLast)
{
    ring[static_cast<std::size_t>(pos)] = byte;
    if (byte != markLast)
        pos = (pos + 1) % 3;
}

void ClearDetector(std::array<uint8_t, 3>& ring, int& pos, int& count)
{
    ring.fill(0);
    pos = 0;
    count = 0;
}

// Counts the byte; true when it is past the bound and must not be examined.
bool WaitBoundExceeded(int& count, int bound)
{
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

bool CTransferEngine::DetectRestart(uint8_t byte)
{
    const bool match = byte == RESTART_MARK_LAST &&
                       RingBefore(m_abRestartRing, m_nRestartRingPos, 1) == RESTART_MARK_FIRST;
    if (match) {
        ClearDetector(m_abRestartRing, m_nRestartRingPos, m_nRestartWaitCount);
        return true;
    }
    StoreInRing(m_abRestartRing, m_nRestartRingPos, byte, RESTART_MARK_LAST);
    return false;
}

bool CTransferEngine::DetectReady(uint8_t byte)
{
    const bool match = byte == READY_MARK_LAST &&
                       RingBefore(m_abReadyRing, m_nReadyRingPos, 1) == READY_MARK_DOT &&
                       RingBefore(m_abReadyRing, m_nReadyRingPos, 2) == READY_MARK_DOT;
    if (match) {
        ClearDetector(m_abReadyRing, m_nReadyRingPos, m_nReadyWaitCount);
        return true;
    }
    StoreInRing(m_abReadyRing, m_nReadyRingPos, byte, READY_MARK_LAST);
    return false;
}

void CTransferEngine::OnRestartWaitByte(uint8_t byte)
{
    if (WaitBoundExceeded(m_nRestartWaitCount, RESTART_WAIT_BOUND)) {
        m_listener.OnTransferEvent({ETransferEvent::RestartWaitExhausted});
        m_nRxState.UpdateWaitExhausted();
        return;
    }
    if (!DetectRestart(byte))
        return;
    m_listener.OnTransferEvent({ETransferEvent::RestartSeen});
    m_nRxState.RestartMarkSeen();
    const uint8_t answer = FW_RESTART_ANSWER;
    MostComman::Send(m_writer, &answer, 1);
}

void CTransferEngine::OnReadyWaitByte(uint8_t byte)
{
    if (WaitBoundExceeded(m_nReadyWaitCount, READY_WAIT_BOUND)) {
        m_listener.OnTransferEvent({ETransferEvent::ReadyWaitExhausted});
        m_nRxState.UpdateWaitExhausted();
        return;
    }
    if (!DetectReady(byte))
        return;
    m_nRxState.ReadyMarkSeen();
    m_listener.OnTransferEvent({ETransferEvent::ReadySeen});
    m_nFwBlock = 1;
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
    if (c > n + 3)
        return;
    const bool resend = bNak && c == m_nLastAnswered;
    m_nLastAnswered = c;
    if (c <= n + 1) {
        m_listener.OnTransferEvent(
            {.kind = ETransferEvent::BlockSent, .block = c, .fullBlocks = n, .resend = resend});
        SendBlock(c);
    } else if (c == n + 2) {
        m_listener.OnTransferEvent({.kind = ETransferEvent::EotSent, .block = c, .resend = resend});
        SendEot();
    } else {
        Finish();
    }
}

void CTransferEngine::SendBlock(int nBlock)
{
    m_abFwBlockBuf = BuildFwBlock(m_image.abFirmware.data(),
                                  static_cast<std::size_t>(m_image.nFirmwareLen), nBlock);
    m_writer.RequestWrite(m_abFwBlockBuf.data(), static_cast<int>(m_abFwBlockBuf.size()));
}

void CTransferEngine::SendEot()
{
    const uint8_t eot = FW_EOT;
    m_writer.RequestWrite(&eot, 1);
}

void CTransferEngine::Finish()
{
    m_listener.OnTransferEvent({ETransferEvent::Done});
    m_nRxState.UpdateFinished();
    SendEot();
}
