#pragma once

// Receive dispatcher: every byte from the terminal passes through OnSerialByte,
// one at a time and in arrival order, and is routed by the receive state:
// line display (with the capture hooks), the PTER reply collector, or the
// firmware transfer engine. The dispatcher also keeps the text model of the
// output box (m_strOutput and its line count); the box itself is only a view
// that is told about every shown line and every emptying.
//
// Plain C++ with no I/O: the window, the command line tool, the tests and the
// fuzzers drive it alike.

#include "core/protocol/ReceiveState.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class IPterReplyCollector {
public:
    virtual ~IPterReplyCollector() = default;
    // 0: a reply sentence was completed and handled; 1 or 2: more bytes wanted.
    virtual int CollectPterByte(uint8_t byte) = 0;
};

class IFirmwareByteHandler {
public:
    virtual ~IFirmwareByteHandler() = default;
    virtual void OnRestartWaitByte(uint8_t byte) = 0;
    virtual void OnReadyWaitByte(uint8_t byte) = 0;
    virtual void OnBlockByte(uint8_t byte) = 0;
};

class ICaptureHooks {
public:
    virtual ~ICaptureHooks() = default;
    // On every CR in line display, before the CR becomes the previous byte.
    virtual void CaptureEndTest(uint8_t chPrevRx) = 0;
    // After the line (with its added LF) has been shown. A line longer than
    // the line buffer comes in parts: the oldest bytes as the buffer lets them
    // go, the rest with its CR and LF once shown; in order, the log gets all.
    virtual void AppendCaptureLine(std::string_view line) = 0;
};

class IOutputView {
public:
    virtual ~IOutputView() = default;
    virtual void OnLineShown(std::string_view line) = 0;
    // The text model was emptied (500-line rule or Clear): the box becomes
    // empty and the status line is rewritten from the baud text.
    virtual void OnOutputCleared() = 0;
};

class CReceiveDispatcher {
public:
    // Lines shown before the box is emptied: the count includes the empty line
    // after the last break, so the box empties when the 500th line is shown.
    static constexpr int MAX_OUTPUT_LINES = 500;
    // Bound of the line buffer. A terminal that talks while nothing is shown
    // (RX_HOLD) or never sends a CR would otherwise grow it without limit;
    // past the bound the oldest bytes are dropped, the newest kept. In line
    // display the dropped bytes go to the capture hooks first, so a shown
    // line may be shortened but a captured one never is.
    static constexpr std::size_t MAX_RX_LINE = 64 * 1024;

    explicit CReceiveDispatcher(CReceiveState& nRxState);

    void SetPterCollector(IPterReplyCollector* collector) { m_pter = collector; }
    void SetFirmwareHandler(IFirmwareByteHandler* handler) { m_firmware = handler; }
    void SetCaptureHooks(ICaptureHooks* hooks) { m_capture = hooks; }
    void SetOutputView(IOutputView* view) { m_view = view; }

    void OnSerialByte(uint8_t byte);
    void OnSerialBytes(const uint8_t* bytes, std::size_t count);
    void OnClear();

    const std::string& Output() const { return m_strOutput; }
    int OutputLineCount() const { return m_nOutputLines; }
    const std::string& RxLine() const { return m_strRxLine; }
    uint8_t PrevRx() const { return m_chPrevRx; }

private:
    void AppendToRxLine(uint8_t byte);
    void LineDisplay(uint8_t byte);
    void EmptyOutput();

    CReceiveState& m_nRxState;
    IPterReplyCollector* m_pter = nullptr;
    IFirmwareByteHandler* m_firmware = nullptr;
    ICaptureHooks* m_capture = nullptr;
    IOutputView* m_view = nullptr;

    std::string m_strRxLine;
    std::string m_strOutput;
    int m_nOutputLines = 1;
    uint8_t m_chPrevRx = 0;  // the byte line display handled last
};
