#include "core/protocol/ReceiveDispatcher.h"


namespace {
constexpr uint8_t CR = 0x0D;
constexpr uint8_t LF = 0x0A;
constexpr uint8_t ACK = 0x06;
constexpr uint8_t NAK = 0x15;
// Dropping a slice rather than one byte keeps the bounded buffer amortised O(1).
constexpr std::size_t RX_LINE_DROP = 4 * 1024;

// The box breaks lines at CR LF only. A shown line ends in one such pair, and
// bytes gathered in RX_HOLD may hold more.
int CountLineBreaks(std::string_view line)
{
    int breaks = 0;
    for (std::size_t pos = line.find("\r\n"); pos != std::string_view::npos; pos = line.find("\r\n", pos + 2))
        ++breaks;
    return breaks;
}
}  // namespace

CReceiveDispatcher::CReceiveDispatcher(CReceiveState& nRxState) : m_nRxState(nRxState)
{
    m_strRxLine.reserve(256);
}

void CReceiveDispatcher::OnSerialBytes(const uint8_t* bytes, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        OnSerialByte(bytes[i]);
}

void CReceiveDispatcher::OnSerialByte(uint8_t byte)
{
    switch (m_nRxState.Value()) {
    case RX_HOLD:
        AppendToRxLine(byte);
        break;
    case RX_MONITOR:
        LineDisplay(byte);
        break;
    case RX_FW_BLOCKS:
        if ((byte == ACK || byte == NAK) && m_firmware)
            m_firmware->OnBlockByte(byte);
        break;
    case RX_FW_WAIT_RESTART:
        if (m_firmware)
            m_firmware->OnRestartWaitByte(byte);
        break;
    case RX_FW_WAIT_READY:
        if (m_firmware)
            m_firmware->OnReadyWaitByte(byte);
        break;
    case RX_PTER_REPLY:
        if (m_pter && m_pter->CollectPterByte(byte) == 0)
            m_nRxState.ReplyHandled();
        break;
    default:
        break;
    }
}

void CReceiveDispatcher::AppendToRxLine(uint8_t byte)
{
    if (m_strRxLine.size() >= MAX_RX_LINE)
        m_strRxLine.erase(0, RX_LINE_DROP);
    m_strRxLine.push_back(static_cast<char>(byte));
}

void CReceiveDispatcher::LineDisplay(uint8_t byte)
{
    // A line too long for the buffer is shown shortened, but a capture loses
    // none of it: the bytes the buffer lets go reach the log first.
    if (m_strRxLine.size() >= MAX_RX_LINE && m_capture)
        m_capture->AppendCaptureLine(std::string_view(m_strRxLine).substr(0, RX_LINE_DROP));
    AppendToRxLine(byte);
    if (byte == CR && m_capture)
        m_capture->CaptureEndTest(m_chPrevRx);
    m_chPrevRx = byte;
    if (byte != CR)
        return;

    m_strRxLine.push_back(static_cast<char>(LF));
    if (m_view)
        m_view->OnLineShown(m_strRxLine);
    m_strOutput += m_strRxLine;
    m_nOutputLines += CountLineBreaks(m_strRxLine);
    if (m_capture)
        m_capture->AppendCaptureLine(m_strRxLine);
    m_strRxLine.clear();

    if (m_nOutputLines > MAX_OUTPUT_LINES)
        EmptyOutput();
}

void CReceiveDispatcher::OnClear()
{
    EmptyOutput();
}

void CReceiveDispatcher::EmptyOutput()
{
    m_strOutput.clear();
    m_nOutputLines = 1;
    if (m_view)
        m_view->OnOutputCleared();
}
