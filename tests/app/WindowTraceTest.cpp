// marvane --trace: the window's line recorded, with the page's outcomes.

#include "WindowFixture.h"

#include "app/WindowTrace.h"
#include "sim/TerminalSimulator.h"
#include "terminal/Parset.h"
#include "tests/support/TempDir.h"
#include "trace/platform/TraceRecorder.h"

#include <QPushButton>

namespace {
using namespace std::chrono_literals;

class WindowTraceTest : public CWindowTest {
protected:
    CTempDir m_traceDir;
    CTerminalSimulator m_sim;
};

// The notes in the order they were made, "state ..." and the rest.
std::vector<std::string> Notes(const std::string& trace)
{
    std::vector<std::string> notes;
    std::size_t at = 0;
    while ((at = trace.find(" # ", at)) != std::string::npos) {
        const std::size_t end = trace.find('\n', at);
        notes.push_back(trace.substr(at + 3, end - at - 3));
        at = end;
    }
    return notes;
}

TEST_F(WindowTraceTest, ReadAndCloseAreRecordedWithThePagesOutcome)
{
    const std::string path = (m_traceDir.Path() / "window.trace").string();
    SSysError problem;
    auto recorder = CTraceRecorder::Open({.path = path, .maxBytes = 1 << 20, .program = "marvane"}, problem);
    ASSERT_NE(recorder, nullptr) << problem.Cause();
    SStartOptions options;
    options.commandLinePorts = {m_sim.Start()};
    window = std::make_unique<CMarvaneDlg>(boxes, options);
    window->SetRecorder(*recorder);
    window->OnInitDialog();
    window->OnOpenPort();
    ASSERT_TRUE(window->Line().PortOpen());
    window->m_pParset->findChild<QPushButton*>("1006")->click();
    ASSERT_TRUE(WaitFor([&] { return window->Line().RxState().Value() == RX_MONITOR; }));
    window->OnClosePort();
    ASSERT_TRUE(WaitFor([&] { return !window->Line().Port().IsMonitorAlive(); }));
    window.reset();
    ASSERT_FALSE(recorder->Stop());

    const std::string trace = ReadBytes(path);
    EXPECT_TRUE(trace.starts_with("# marvane trace 1 marvane ")) << trace;
    const std::vector<std::string> notes = Notes(trace);
    // "close" is noted by the line's thread when the device is shut, the state
    // change by the window as it asks for that: either may come first.
    for (const char* close : {"close", "state RX_HOLD"}) {
        const std::vector<std::string> expected = {
            "open " + options.commandLinePorts[0] + " 115200 8N1", "state RX_PTER_REPLY", "outcome 参数读取成功",
            "state RX_MONITOR", std::string(close), "end"};
        std::size_t matched = 0;
        for (const std::string& note : notes)
            if (matched < expected.size() && note == expected[matched])
                ++matched;
        EXPECT_EQ(matched, expected.size()) << trace;
    }
    EXPECT_NE(trace.find("|$PTER001,0*23..|"), std::string::npos) << trace;
    EXPECT_NE(trace.find(" < 24 50 54 45 52 30 30 32 "), std::string::npos) << trace;  // $PTER002
    EXPECT_NE(trace.find(" # masked "), std::string::npos) << trace;
}
// No port can be opened without the trace that was asked for: the start
// ends with the file error box naming it, and the planted target is kept.
TEST_F(WindowTraceTest, TraceThatCannotBeCreatedGetsTheFileErrorBox)
{
    const std::filesystem::path target = m_traceDir.Path() / "target";
    WriteBytes(target, "keep");
    const std::filesystem::path link = m_traceDir.Path() / "planted.trace";
    std::filesystem::create_symlink(target, link);
    const struct {
        std::string path;
        const char* cause;
    } cases[] = {
        {link.string(), "not a regular file"},
        {(m_traceDir.Path() / "none" / "x.trace").string(), "No such file or directory"},
        {m_traceDir.Path().string(), "Is a directory"},
    };
    for (const auto& c : cases) {
        boxes.Clear();
        SStartOptions options;
        options.tracePath = c.path;
        options.traceMaxBytes = 1 << 20;
        std::unique_ptr<CTraceRecorder> recorder;
        EXPECT_FALSE(StartWindowTrace(boxes, options, recorder)) << c.path;
        EXPECT_EQ(recorder, nullptr);
        ASSERT_EQ(boxes.Boxes().size(), 1u) << c.path;
        const std::string text = boxes.Boxes()[0].text.toStdString();
        EXPECT_NE(text.find(c.path), std::string::npos) << text;
        EXPECT_NE(text.find(c.cause), std::string::npos) << text;
    }
    EXPECT_EQ(ReadBytes(target), "keep");

    // Without --trace nothing is made and the start goes on.
    boxes.Clear();
    std::unique_ptr<CTraceRecorder> none;
    EXPECT_TRUE(StartWindowTrace(boxes, SStartOptions{}, none));
    EXPECT_EQ(none, nullptr);
    EXPECT_TRUE(boxes.Boxes().empty());
}
}  // namespace
