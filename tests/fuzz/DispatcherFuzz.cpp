// The receive dispatcher with the real reply parser, parameter requests and
// transfer engine behind it, driven by a decoded action stream: byte runs,
// whole reads, long single-byte floods, Close/Capture/Stop state changes, Clear,
// the parameter page's four buttons with the port open or closed, timer
// ticks, typing into the boxes, Start upgrade, Transfer file, a new image and
// a language switch. A model of the output box checks after every action that
// what was shown, logged and counted agrees and stays within its bounds; every
// byte may move the receive state only along the protocol's edges, and every
// write must be something the program sends.

#include "FuzzFakes.h"
#include "FuzzInput.h"
#include "FuzzShare.h"
#include "FuzzTarget.h"

#include "core/protocol/ReceiveDispatcher.h"
#include "core/protocol/ReceiveState.h"
#include "firmware/protocol/FirmwareImage.h"
#include "firmware/protocol/TransferEngine.h"
#include "terminal/protocol/ParamRequests.h"
#include "terminal/protocol/PterReplyParser.h"
#include "terminal/protocol/PterSentence.h"

#include <algorithm>
#include <array>
#include <cstring>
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
        // Bytes held in RX_HOLD may carry breaks of their own: each is a line of the box.
        for (std::size_t at = line.find("\r\n"); at != std::string_view::npos;
             at = line.find("\r\n", at + 2))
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
        // A line longer than the line buffer sends its oldest bytes ahead.
        if (!m_bLinePending) {
            FUZZ_CHECK(!line.empty());
            m_strLogParts.append(line);
            return;
        }
        // Otherwise the log gets exactly the line just shown, once.
        FUZZ_CHECK(line == m_strLastLine);
        m_bLinePending = false;
    }

    std::string m_strBox;
    std::string m_strLastLine;
    std::string m_strLogParts;  // the parts of over-long lines, as they were handed over
    bool m_bLinePending = false;
    int m_nLines = 0;
    int m_nEndTests = 0;
    bool m_bCheckPrev = true;
    uint8_t m_chExpectedPrev = 0;
};

// Every write must be one of the things the program sends: a PTER request or
// set sentence, the restart answer, an EOT, or the block the engine's counter
// names, laid out and padded as the terminal expects.
class CCheckingWriter final : public IByteWriter {
public:
    CCheckingWriter(const SFirmwareImage& image, const CTransferEngine& engine)
        : m_image(image), m_engine(engine)
    {
    }

    void RequestWrite(CLineBytes line) override
    {
        const uint8_t* bytes = line.Data();
        const int count = line.Count();
        const std::string_view write = line.View();
        if (count == 1) {
            FUZZ_CHECK(bytes[0] == FW_RESTART_ANSWER || bytes[0] == FW_EOT);
        } else if (write.front() == '$') {
            FUZZ_CHECK(write.size() <= PTER_MAX_SENTENCE);
            FUZZ_CHECK(write.substr(write.size() - 2) == "\r\n");
        } else {
            CheckBlock(bytes, count);
        }
        ++m_nWrites;
    }

    int m_nWrites = 0;

private:
    void CheckBlock(const uint8_t* bytes, int count) const
    {
        FUZZ_CHECK(count == static_cast<int>(FW_BLOCK_SIZE));
        const int number = m_engine.BlockCounter();
        FUZZ_CHECK(number >= 1);
        FUZZ_CHECK(bytes[0] == FW_SOH && bytes[1] == (number & 0xFF) && bytes[2] == 0);
        uint8_t sum = 0;
        for (std::size_t i = 0; i < FW_BLOCK_DATA; ++i) {
            const std::size_t at = static_cast<std::size_t>(number - 1) * FW_BLOCK_DATA + i;
            const uint8_t expected = at < static_cast<std::size_t>(m_image.nFirmwareLen)
                                         ? m_image.abFirmware[at] : FW_PAD;
            FUZZ_CHECK(bytes[3 + i] == expected);
            sum = static_cast<uint8_t>(sum + expected);
        }
        FUZZ_CHECK(bytes[FW_BLOCK_SIZE - 1] == sum);
    }

    const SFirmwareImage& m_image;
    const CTransferEngine& m_engine;
};

// Where a byte may move the receive state: nowhere, or along an edge the
// owner's table gives to a received byte.
bool AllowedMove(RxState from, RxState to)
{
    return from == to || IsByteEdge(from, to);
}

struct SHarness {
    CReceiveState nRxState;
    bool bPortOpen = true;
    int nLanguage = 1;
    CReceiveDispatcher dispatcher{nRxState};
    CModelView view;
    CLatin1Codec codec;
    CFuzzParamPage page{nLanguage, codec};
    SFirmwareImage image;
    CFuzzUpdateView updateView{nLanguage};
    CTransferEngine engine;
    CCheckingWriter writer;
    CPterReplyParser parser{page};
    CParamRequests requests{page, writer, bPortOpen, nRxState, nLanguage};

    SHarness() : engine(nRxState, image, writer, updateView), writer(image, engine)
    {
        dispatcher.SetOutputView(&view);
        dispatcher.SetCaptureHooks(&view);
        dispatcher.SetFirmwareHandler(&engine);
        dispatcher.SetPterCollector(&parser);
    }

    void Feed(uint8_t byte)
    {
        const RxState before = nRxState.Value();
        const std::size_t rxSize = dispatcher.RxLine().size();
        const int rxBack = rxSize ? static_cast<uint8_t>(dispatcher.RxLine().back()) : -1;
        const bool shown = before == RX_MONITOR && byte == '\r';
        // Copied only when a line is about to be shown: it must come out whole.
        const std::string gathered = shown ? dispatcher.RxLine() : std::string();
        const int endTestsBefore = view.m_nEndTests;
        if (before == RX_MONITOR)
            view.m_chExpectedPrev = dispatcher.PrevRx();
        // Copied only when the line buffer is full: what it lets go must reach the log,
        // the CR that ends such a line too.
        const bool full = before == RX_MONITOR && rxSize >= CReceiveDispatcher::MAX_RX_LINE;
        const std::string held = full ? dispatcher.RxLine() : std::string();
        const std::size_t partsBefore = view.m_strLogParts.size();
        dispatcher.OnSerialByte(byte);
        if (full && shown)
            FUZZ_CHECK(view.m_strLogParts.substr(partsBefore) + view.m_strLastLine == held + "\r\n");
        else if (full)
            ExpectNothingLost(held, std::string(1, static_cast<char>(byte)), partsBefore);
        else
            FUZZ_CHECK(view.m_strLogParts.size() == partsBefore);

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
        FUZZ_CHECK(AllowedMove(before, nRxState.Value()));
    }

    // One read handed over whole. The previous byte cannot be followed from
    // outside here; everything else is checked after the read.
    void FeedRead(const std::string& bytes)
    {
        // Without a CR, line display only gathers; whatever the line buffer
        // lets go on the way is handed to the log.
        const bool gathering = nRxState.Value() == RX_MONITOR && bytes.find('\r') == std::string::npos;
        const std::string held = gathering ? dispatcher.RxLine() : std::string();
        const std::size_t partsBefore = view.m_strLogParts.size();
        view.m_bCheckPrev = false;
        dispatcher.OnSerialBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        view.m_bCheckPrev = true;
        if (gathering)
            ExpectNothingLost(held, bytes, partsBefore);
    }

    void ExpectNothingLost(const std::string& held, const std::string& received, std::size_t partsBefore) const
    {
        FUZZ_CHECK(view.m_strLogParts.substr(partsBefore) + dispatcher.RxLine() == held + received);
    }

    void Press(uint8_t choice)
    {
        if (choice & 4)
            bPortOpen = !bPortOpen;
        switch (choice % 4) {
        case 0: requests.OnReadParams(); break;
        case 1: requests.OnSetParams(); break;
        case 2: requests.OnReadWifi(); break;
        case 3: requests.OnSetWifi(); break;
        }
    }

    // The host ticks only running timers; ids 0 and 5 belong to no request.
    void Tick(int id)
    {
        if (id >= TIMER_PARAM_READ && id <= TIMER_WIFI_SET && !page.IsRunning(id))
            return;
        requests.OnTimer(id);
        if (id >= TIMER_PARAM_READ && id <= TIMER_WIFI_SET) {
            const int ticks = TickCounter(page.m_members, static_cast<ParamTimer>(id));
            FUZZ_CHECK(ticks >= 0 && ticks <= 30);
            FUZZ_CHECK((ticks == 0) != page.IsRunning(id));
        }
    }

    void Type(uint8_t box, const std::string& text)
    {
        static constexpr std::array<ParamField, 2> WIFI = {&SParsetMembers::m_strSSID,
                                                            &SParsetMembers::m_strWifiPassword};
        const std::size_t k = box % (PARAM_FIELD_COUNT + WIFI.size());
        page.m_controls.*(k < PARAM_FIELD_COUNT ? PARAM_FIELDS[k] : WIFI[k - PARAM_FIELD_COUNT]) = text;
    }

    void Firmware(CFuzzInput& in)
    {
        const uint8_t choice = in.Byte();
        switch (choice % 4) {
        case 0:  // Start upgrade, as the page does it
            if (bPortOpen && image.nFirmwareLen > 0)
                nRxState.UpdateWaitsForRestart();
            break;
        case 1:  // Transfer file
            engine.SetFwBlock(1);
            break;
        case 2: {  // another image, possibly during a transfer
            const int length = in.Word() % 2048 * (choice & 0x80 ? 60 : 1);
            image.nFirmwareLen = std::min<int>(length, FW_IMAGE_MAX);
            FillImage(choice);
            break;
        }
        case 3:
            nLanguage = in.Byte() % 3;
            break;
        }
    }

    // Byte i is i * 31 + seed: it repeats every 256 bytes, so the first 256
    // are copied over the rest in doubling runs (a byte loop over a large
    // image costs more than the rest of a typical input).
    void FillImage(uint8_t seed)
    {
        const std::size_t length = static_cast<std::size_t>(image.nFirmwareLen);
        uint8_t* bytes = image.abFirmware.data();
        for (std::size_t i = 0; i < std::min<std::size_t>(length, 256); ++i)
            bytes[i] = static_cast<uint8_t>(i * 31 + seed);
        for (std::size_t filled = 256; filled < length; filled *= 2)
            std::memcpy(bytes + filled, bytes, std::min(filled, length - filled));
    }

    void CheckModel() const
    {
        FUZZ_CHECK(!view.m_bLinePending);
        FUZZ_CHECK(dispatcher.Output() == view.m_strBox);
        FUZZ_CHECK(dispatcher.OutputLineCount() == view.m_nLines + 1);
        FUZZ_CHECK(dispatcher.OutputLineCount() <= CReceiveDispatcher::MAX_OUTPUT_LINES);
        FUZZ_CHECK(dispatcher.RxLine().size() <= CReceiveDispatcher::MAX_RX_LINE);
        // No handler, page or button asked for a move the table does not have.
        FUZZ_CHECK(nRxState.RefusedMoves() == 0);
    }
};

// Passing the line bound takes 64 KiB of one line through line display, far
// more than a typical input costs: one input in 256 may flood that far. The
// others flood 256 bytes in all, which still exercises whole reads and a run
// of ACKs through as many blocks.
constexpr uint32_t LONG_FLOOD_SHARE = 256;

}  // namespace

MARVANE_FUZZ_TARGET(fuzz_dispatcher)
{
    CFuzzInput in(data, size);
    SHarness h;
    // One pass over the line bound, or a short flood.
    long floodBudget =
        PickedOneIn(LONG_FLOOD_SHARE, {reinterpret_cast<const char*>(data), size}) ? 72 * 1024 : 256;
    while (!in.Done()) {
        switch (in.Byte() % 10) {
        case 0:
        case 1:
            for (char c : in.Bytes(64))
                h.Feed(static_cast<uint8_t>(c));
            break;
        case 2:
            // Close and Stop hold, Capture monitors; the other states are
            // entered only through the pages and the bytes themselves.
            if (in.Byte() % 2)
                h.nRxState.CaptureStarted();
            else
                h.nRxState.PortClosed();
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
        case 6:
            h.Press(in.Byte());
            break;
        case 7:
            h.Tick(in.Byte() % 6);
            break;
        case 8: {
            const uint8_t box = in.Byte();
            h.Type(box, in.Bytes(box & 0x80 ? 255 : 8));
            break;
        }
        case 9:
            h.Firmware(in);
            break;
        }
        h.CheckModel();
    }
    return 0;
}
