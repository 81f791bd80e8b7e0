// The receive dispatcher driven by a decoded action stream: byte runs, long
// single-byte floods, state changes (valid and not), Clear. A model of the
// output box checks after every action that what was shown, logged and
// counted agrees and stays within its bounds.

#include "FuzzInput.h"
#include "FuzzTarget.h"

#include "app/ReceiveDispatcher.h"
#include "app/RxState.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace {

// Mirrors the box: every shown line appended, emptied on each clear.
class CModelView : public IOutputView, public ICaptureHooks {
public:
    void OnLineShown(std::string_view line) override
    {
        FUZZ_CHECK(line.size() >= 2);
        FUZZ_CHECK(line.substr(line.size() - 2) == "\r\n");
        FUZZ_CHECK(!m_bLinePending);
        m_strBox += line;
        m_strLastLine = line;
        m_bLinePending = true;
        ++m_nLines;
    }
    void OnOutputCleared() override
    {
        m_strBox.clear();
        m_nLines = 0;
    }
    void CaptureEndTest(uint8_t chPrevRx) override
    {
        if (m_bCheckPrev)
            FUZZ_CHECK(chPrevRx == m_chExpectedPrev);
        ++m_nEndTests;
    }
    void AppendCaptureLine(std::string_view line) override
    {
        // The log gets exactly the line just shown, once.
        FUZZ_CHECK(m_bLinePending);
        FUZZ_CHECK(line == m_strLastLine);
        m_bLinePending = false;
    }

    std::string m_strBox;
    std::string m_strLastLine;
    bool m_bLinePending = false;
    int m_nLines = 0;
    int m_nEndTests = 0;
    bool m_bCheckPrev = true;
    uint8_t m_chExpectedPrev = 0;
};

class CCountingFirmware : public IFirmwareByteHandler {
public:
    void OnRestartWaitByte(uint8_t) override { ++m_nBytes; }
    void OnReadyWaitByte(uint8_t) override { ++m_nBytes; }
    void OnBlockByte(uint8_t byte) override
    {
        FUZZ_CHECK(byte == 0x06 || byte == 0x15);
        ++m_nBytes;
    }
    long m_nBytes = 0;
};

// Completes a "reply" at every CR after a "$", as the collector's contract says.
class CModelCollector : public IPterReplyCollector {
public:
    int CollectPterByte(uint8_t byte) override
    {
        if (!m_bCollecting) {
            m_bCollecting = byte == '$';
            return 2;
        }
        if (byte != '\r')
            return 2;
        m_bCollecting = false;
        return 0;
    }
    bool m_bCollecting = false;
};

struct SHarness {
    int nRxState = RX_MONITOR;
    CReceiveDispatcher dispatcher{nRxState};
    CModelView view;
    CCountingFirmware firmware;
    CModelCollector collector;

    SHarness()
    {
        dispatcher.SetOutputView(&view);
        dispatcher.SetCaptureHooks(&view);
        dispatcher.SetFirmwareHandler(&firmware);
        dispatcher.SetPterCollector(&collector);
    }

    void Feed(uint8_t byte)
    {
        const int before = nRxState;
        const std::size_t rxSize = dispatcher.RxLine().size();
        const int rxBack = rxSize ? static_cast<uint8_t>(dispatcher.RxLine().back()) : -1;
        const bool shown = before == RX_MONITOR && byte == '\r';
        // Copied only when a line is about to be shown: it must come out whole.
        const std::string gathered = shown ? dispatcher.RxLine() : std::string();
        const int endTestsBefore = view.m_nEndTests;
        if (before == RX_MONITOR)
            view.m_chExpectedPrev = dispatcher.PrevRx();
        dispatcher.OnSerialByte(byte);

        FUZZ_CHECK(view.m_nEndTests == endTestsBefore + (shown ? 1 : 0));
        const std::string& rx = dispatcher.RxLine();
        if (shown) {
            FUZZ_CHECK(rx.empty());
            if (gathered.size() < CReceiveDispatcher::MAX_RX_LINE)
                FUZZ_CHECK(view.m_strLastLine == gathered + "\r\n");
        } else if (before == RX_MONITOR || before == RX_HOLD) {
            // Appended at the end; only the oldest bytes may have been dropped.
            FUZZ_CHECK(!rx.empty() && static_cast<uint8_t>(rx.back()) == byte);
            FUZZ_CHECK(rx.size() <= rxSize + 1);
        } else {
            // Bytes for the reply collector or the update never enter the line.
            FUZZ_CHECK(rx.size() == rxSize);
            FUZZ_CHECK((rxSize ? static_cast<uint8_t>(rx.back()) : -1) == rxBack);
        }
        if (before != RX_PTER_REPLY)
            FUZZ_CHECK(nRxState == before);
    }

    // One read handed over whole. The previous byte cannot be followed from
    // outside here; everything else is checked after the read.
    void FeedRead(const std::string& bytes)
    {
        view.m_bCheckPrev = false;
        dispatcher.OnSerialBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        view.m_bCheckPrev = true;
    }

    void CheckModel() const
    {
        FUZZ_CHECK(!view.m_bLinePending);
        FUZZ_CHECK(dispatcher.Output() == view.m_strBox);
        FUZZ_CHECK(dispatcher.OutputLineCount() == view.m_nLines + 1);
        FUZZ_CHECK(dispatcher.OutputLineCount() <= CReceiveDispatcher::MAX_OUTPUT_LINES);
        FUZZ_CHECK(dispatcher.RxLine().size() <= CReceiveDispatcher::MAX_RX_LINE);
    }
};

}  // namespace

MARVANE_FUZZ_TARGET(fuzz_dispatcher)
{
    CFuzzInput in(data, size);
    SHarness h;
    long floodBudget = 72 * 1024;  // one pass over the line bound, and fast inputs
    while (!in.Done()) {
        switch (in.Byte() % 6) {
        case 0:
        case 1:
            for (char c : in.Bytes(64))
                h.Feed(static_cast<uint8_t>(c));
            break;
        case 2:
            h.nRxState = static_cast<int>(in.Byte() % 8) - 1;  // -1 and 6 are no state
            break;
        case 3:
            h.dispatcher.OnClear();
            break;
        case 4: {
            // A flood of one byte in one read: passes the line bound at once.
            const uint8_t byte = in.Byte();
            const long count = std::min<long>((in.Word() % 80) * 1024 + in.Byte(), floodBudget);
            floodBudget -= count;
            h.FeedRead(std::string(count, static_cast<char>(byte)));
            break;
        }
        case 5:
            h.FeedRead(in.Bytes(255));
            break;
        }
        h.CheckModel();
    }
    return 0;
}
