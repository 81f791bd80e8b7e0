// A full 122,880-byte firmware update through the window's own path: the
// update page (offscreen), the serial engine on a pty, the hand-over woken
// through the Qt event loop as in the window, and the receive dispatcher,
// against the terminal simulator.
//
// Unpaced: the simulator answers every block at once. Figures: blocks per
// second, and the turnaround from an ACK written to the pty to the last byte
// of the next block read from it (median, 99th percentile), over several runs.
// Paced: the simulator plays a 115200 baud line (a block's answer is written
// one block time after the block's first byte arrived); the update's total
// time (Start upgrade to the success text) against the wire time of 961
// blocks of 132 bytes, with how late the simulator's answers were against
// that model and what the PC added per block, and the wake-ups of the
// page's process (voluntary context switches of its threads, the
// simulator's own thread left out) per block from the first block to the
// handling of the last block's ACK (the EOT's exchange after it left out, as
// in the CLI's figure): one ACK a block.
// Behind a USB adapter: the paced update again with the simulator holding
// every answer to its adapter's next latency tick, at the 16 ms many adapters
// start with and at the 1 ms a low-latency request gets them.
// Traced: the paced update also runs with the line recorded as marvane
// --trace records it (the recorder as the line's tap, its receive-state
// changes and the page's outcomes), traced and untraced runs alternating so
// that drift hits both alike. The paced figures above are those of the
// untraced run whose total is the median; the traced figures those of the
// traced run whose total is the median, the recorder's thread counted in its
// wake-ups. The trace goes to a temporary folder and is removed.
// Floor: between the updates, the same exchange between two bare threads on
// a pty (TurnaroundFloor.h), unpaced and paced, so that what the machine
// itself costs stands beside what the tool adds to it.

#include "BenchLine.h"
#include "BenchStats.h"
#include "TurnaroundFloor.h"
#include "WakeUps.h"

#include "app/AppSetup.h"
#include "core/protocol/ReceiveDispatcher.h"
#include "core/protocol/RxState.h"
#include "firmware/Updata.h"
#include "firmware/protocol/FirmwareBlock.h"
#include "firmware/protocol/FirmwareImage.h"
#include "serial/platform/LineSession.h"
#include "sim/TerminalSimulator.h"
#include "tests/support/TempDir.h"
#include "trace/platform/TraceRecorder.h"
#include "ui/MessageBoxes.h"

#include <QApplication>
#include <QEventLoop>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int UNPACED_RUNS = 5;
constexpr int PACED_PAIRS = 3;  // an untraced and a traced paced update each
// Floor exchanges after each update: an update's worth unpaced, a few
// seconds' worth paced.
constexpr int FLOOR_UNPACED_EXCHANGES = 960;
constexpr int FLOOR_PACED_EXCHANGES = 300;
// Qt's raster engine fills large batches of spans on these (a progress bar
// repainted whole makes them; the page's bar repaints only a narrow band).
const std::string PAINT_THREAD = "Thread (pooled)";
constexpr double WIRE_BYTES_PER_S = 115200.0 / 10.0;  // 8N1: ten bits a byte

struct SRun {
    bool ok = false;
    double totalSeconds = 0;
    std::vector<SSimBlockTiming> timings;
    long long blockWakeUps = 0;  // over the blocks, the simulator's thread left out
    long long blockPaintWakeUps = 0;  // the share of Qt's painting threads
};

// Appends a batch of the floor's turnarounds; false, with a message, when
// the pty cannot be had or the exchange broke off.
bool AddFloor(std::vector<double>& turnaroundsUs, int exchanges, bool bPaced)
{
    const std::vector<double> batch = FloorTurnarounds(exchanges, bPaced);
    turnaroundsUs.insert(turnaroundsUs.end(), batch.begin(), batch.end());
    if (batch.size() == static_cast<std::size_t>(exchanges))
        return true;
    std::fprintf(stderr, "the floor's exchange on a pty broke off after %zu of %d\n", batch.size(), exchanges);
    return false;
}

// `count` (wake-ups over the blocks) over the run's blocks.
double PerBlock(const SRun& run, long long count)
{
    return static_cast<double>(count) / static_cast<double>(run.timings.size());
}

class CUpdateRig : public ISerialOwner {
public:
    // With `trace`, the line is recorded into it as the window records its
    // own; the recorder outlives the rig.
    explicit CUpdateRig(bool wireSpeed, std::chrono::milliseconds usbLatency = {}, CTraceRecorder* trace = nullptr)
        : page({line.Port(), line.PortOpen(), line.RxState(), nLanguage, boxes, trace}, *firmware)
    {
        line.Dispatcher().SetFirmwareHandler(&page.TransferEngine());
        if (trace != nullptr)
            line.SetRecorder(*trace);
        sim.Set(&SSimSettings::wireSpeed, wireSpeed);
        sim.Set(&SSimSettings::usbLatency, usbLatency);
        const std::set<long> before = ThreadIds(::getpid());
        const std::string path = sim.Start();
        for (const long id : ThreadIds(::getpid()))
            if (before.count(id) == 0)
                simThreads.insert(id);
        line.OpenPort(path, 115200);
        line.StartMonitor();
        // Shown, so that its progress bar and texts are painted as in the window.
        page.show();
    }
    ~CUpdateRig() override
    {
        line.Port().StopMonitor();
        sim.Stop();
    }

    SRun Update(std::size_t length)
    {
        const auto path = dir.Path() / "image.bin";
        std::string image(length, '\0');
        for (std::size_t i = 0; i < length; ++i)
            image[i] = static_cast<char>(i * 151 + i / 256);
        WriteBytes(path, image);
        page.SetFileChooser([path](QWidget*) { return QString::fromStdString(path.string()); });
        page.findChild<QPushButton*>("1103")->click();

        QTimer deadline;
        deadline.setSingleShot(true);
        QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
        deadline.start(120s);
        const auto begin = Clock::now();
        m_bBlocksSeen = false;
        m_nBlockWakeUps = 0;
        m_nAcksToCome = (length + FW_BLOCK_DATA - 1) / FW_BLOCK_DATA;
        page.findChild<QPushButton*>("1006")->click();
        loop.exec();
        SRun run;
        run.totalSeconds = std::chrono::duration<double>(Clock::now() - begin).count();
        run.ok = Finished() && m_nAcksToCome == 0;
        run.timings = sim.BlockTimings();
        run.blockWakeUps = m_nBlockWakeUps;
        run.blockPaintWakeUps = m_nBlockPaintWakeUps;
        return run;
    }

    // Time spent in the receive handler per delivery: the page's and the
    // engine's share of the turnaround.
    std::vector<double> handlerUs;

private:
    bool Finished()
    {
        return line.RxState().Value() == RX_MONITOR &&
               page.findChild<QLabel*>("1147")->text() == "Firmware update successful!";
    }
    void OnSerialBytes(const uint8_t* bytes, std::size_t count) override
    {
        const bool bBlockAck = line.RxState().Value() == RX_FW_BLOCKS && count == 1 && bytes[0] == FW_ACK;
        const auto begin = Clock::now();
        line.Dispatcher().OnSerialBytes(bytes, count);
        handlerUs.push_back(std::chrono::duration<double, std::micro>(Clock::now() - begin).count());
        if (!m_bBlocksSeen && line.RxState().Value() == RX_FW_BLOCKS) {
            m_bBlocksSeen = true;
            m_nBlockWakeUps = WakeUps(::getpid(), simThreads);
            m_nBlockPaintWakeUps = WakeUps(::getpid(), simThreads, PAINT_THREAD);
        }
        if (bBlockAck && m_nAcksToCome > 0 && --m_nAcksToCome == 0) {
            m_nBlockWakeUps = WakeUps(::getpid(), simThreads) - m_nBlockWakeUps;
            m_nBlockPaintWakeUps = WakeUps(::getpid(), simThreads, PAINT_THREAD) - m_nBlockPaintWakeUps;
        }
        if (Finished())
            loop.quit();
    }
    void OnSerialError(const std::string& message) override
    {
        std::fprintf(stderr, "serial error: %s\n", message.c_str());
    }
    void OnPortLost() override { loop.quit(); }

    std::set<long> simThreads;
    bool m_bBlocksSeen = false;
    std::size_t m_nAcksToCome = 0;  // until the last block's
    long long m_nBlockWakeUps = 0;
    long long m_nBlockPaintWakeUps = 0;
    CTempDir dir;
    QEventLoop loop;
    CLineSession line{*this, [this] {
                          QMetaObject::invokeMethod(
                              &page, [this] { line.Handover().ServePending(); }, Qt::QueuedConnection);
                      }};
    int nLanguage = 1;
    CMessageBoxRecorder boxes;
    std::unique_ptr<SFirmwareImage> firmware = std::make_unique<SFirmwareImage>();
    CUpdata page;
    CTerminalSimulator sim;
};

bool RunUnpaced()
{
    CUpdateRig rig(false);
    std::vector<double> turnaroundUs;
    std::vector<double> blocksPerSecond;
    std::vector<double> wakeUpsPerBlock;
    std::vector<double> floorUs;
    for (int i = 0; i < UNPACED_RUNS; ++i) {
        const SRun run = rig.Update(FW_IMAGE_MAX);
        if (!run.ok || run.timings.size() < 2) {
            std::fprintf(stderr, "unpaced update %d did not finish\n", i + 1);
            return false;
        }
        for (std::size_t k = 0; k + 1 < run.timings.size(); ++k)
            turnaroundUs.push_back(std::chrono::duration<double, std::micro>(
                                       run.timings[k + 1].lastByte - run.timings[k].answerWritten)
                                       .count());
        const double span = std::chrono::duration<double>(run.timings.back().lastByte -
                                                          run.timings.front().lastByte)
                                .count();
        blocksPerSecond.push_back(static_cast<double>(run.timings.size() - 1) / span);
        wakeUpsPerBlock.push_back(PerBlock(run, run.blockWakeUps));
        if (!AddFloor(floorUs, FLOOR_UNPACED_EXCHANGES, false))
            return false;
    }
    std::printf("unpaced: %d updates of %zu bytes, %zu turnarounds\n", UNPACED_RUNS, FW_IMAGE_MAX,
                turnaroundUs.size());
    PrintBench("fw_blocks_per_s", Percentile(blocksPerSecond, 0.5), "blocks/s");
    PrintBench("fw_turnaround_p50_us", Percentile(turnaroundUs, 0.5), "us");
    PrintBench("fw_unpaced_wakeups_per_block", Median(wakeUpsPerBlock), "x");
    PrintBench("fw_turnaround_p99_us", Percentile(turnaroundUs, 0.99), "us");
    PrintBench("fw_turnaround_max_us", Percentile(turnaroundUs, 1.0), "us");
    PrintBench("fw_floor_turnaround_p50_us", Percentile(floorUs, 0.5), "us");
    PrintBench("fw_floor_turnaround_p99_us", Percentile(floorUs, 0.99), "us");
    PrintBench("fw_turnaround_p99_floor_ratio", Percentile(turnaroundUs, 0.99) / Percentile(floorUs, 0.99), "x");
    PrintBench("fw_handler_p50_us", Percentile(rig.handlerUs, 0.5), "us");
    PrintBench("fw_handler_p99_us", Percentile(rig.handlerUs, 0.99), "us");
    return true;
}

// One paced update, recorded into a trace in `traceDir` when `bTraced`, as
// marvane --trace records the window's line; false when the update did not
// finish or the trace did not record all of it.
bool PacedUpdate(bool bTraced, const CTempDir& traceDir, SRun& run)
{
    if (!bTraced) {
        run = CUpdateRig(true).Update(FW_IMAGE_MAX);
        return run.ok;
    }
    const std::filesystem::path path = traceDir.Path() / "update.trace";
    SSysError problem;
    // Opened before the rig, so that its thread is one of those counted.
    const auto recorder = CTraceRecorder::Open({.path = path.string(), .program = "marvane"}, problem);
    if (!recorder) {
        std::fprintf(stderr, "the trace cannot be created: %s\n", problem.Cause().c_str());
        return false;
    }
    run = CUpdateRig(true, {}, recorder.get()).Update(FW_IMAGE_MAX);
    if (const SSysError failed = recorder->Stop()) {
        std::fprintf(stderr, "the trace could not be written to the end: %s\n", failed.Cause().c_str());
        return false;
    }
    if (!ReadBytes(path).ends_with(" # end\n")) {
        std::fprintf(stderr, "the trace did not record the whole update\n");
        return false;
    }
    std::filesystem::remove(path);
    return run.ok;
}

// The run whose total time is the median of the runs'.
const SRun& MedianRun(const std::vector<SRun>& runs)
{
    std::vector<double> totals;
    for (const SRun& run : runs)
        totals.push_back(run.totalSeconds);
    const double median = Median(totals);
    return *std::find_if(runs.begin(), runs.end(), [&](const SRun& run) { return run.totalSeconds == median; });
}

bool RunPaced()
{
    const CTempDir traceDir;
    std::vector<SRun> untracedRuns, tracedRuns;
    std::vector<double> floorUs;
    for (int i = 0; i < PACED_PAIRS; ++i)
        for (const bool bTraced : {true, false}) {
            SRun run;
            if (!PacedUpdate(bTraced, traceDir, run)) {
                std::fprintf(stderr, "paced update %d%s did not finish\n", i + 1, bTraced ? " (traced)" : "");
                return false;
            }
            std::printf("paced update %d%s: %.3f s, %.3f wake-ups a block\n", i + 1, bTraced ? " traced" : "",
                        run.totalSeconds, PerBlock(run, run.blockWakeUps));
            (bTraced ? tracedRuns : untracedRuns).push_back(std::move(run));
            if (!bTraced && !AddFloor(floorUs, FLOOR_PACED_EXCHANGES, true))
                return false;
        }
    const SRun& run = MedianRun(untracedRuns);
    const SRun& traced = MedianRun(tracedRuns);
    const double blocks = static_cast<double>(FW_IMAGE_MAX / FW_BLOCK_DATA + 1);
    const double wire = blocks * static_cast<double>(FW_BLOCK_SIZE) / WIRE_BYTES_PER_S;
    const double blockUs = static_cast<double>(FW_BLOCK_SIZE) / WIRE_BYTES_PER_S * 1e6;
    double simAnswerUs = 0;
    double simLateUs = 0;
    double pcTurnaroundUs = 0;
    for (std::size_t k = 0; k < run.timings.size(); ++k) {
        simAnswerUs += std::chrono::duration<double, std::micro>(run.timings[k].answerWritten -
                                                                 run.timings[k].lastByte)
                           .count();
        simLateUs += std::chrono::duration<double, std::micro>(run.timings[k].answerWritten -
                                                               run.timings[k].firstByte)
                         .count() -
                     blockUs;
        if (k + 1 < run.timings.size())
            pcTurnaroundUs += std::chrono::duration<double, std::micro>(run.timings[k + 1].lastByte -
                                                                        run.timings[k].answerWritten)
                                  .count();
    }
    const double blockPhase = std::chrono::duration<double>(run.timings.back().answerWritten -
                                                            run.timings.front().lastByte)
                                  .count();
    std::printf("paced: %d updates without the trace and %d with it, alternating\n", PACED_PAIRS, PACED_PAIRS);
    PrintBench("fw_paced_block_phase_s", blockPhase, "s");
    PrintBench("fw_paced_sim_answer_mean_us", simAnswerUs / static_cast<double>(run.timings.size()), "us");
    PrintBench("fw_paced_sim_late_mean_us", simLateUs / static_cast<double>(run.timings.size()), "us");
    const double turnaroundMeanUs = pcTurnaroundUs / static_cast<double>(run.timings.size() - 1);
    double floorMeanUs = 0;
    for (const double us : floorUs)
        floorMeanUs += us / static_cast<double>(floorUs.size());
    PrintBench("fw_paced_turnaround_mean_us", turnaroundMeanUs, "us");
    PrintBench("fw_floor_paced_turnaround_mean_us", floorMeanUs, "us");
    PrintBench("fw_paced_turnaround_over_floor_us", turnaroundMeanUs - floorMeanUs, "us");
    // Beside the deviation: what the bare exchange alone adds to every block in
    // that minute, the least any tool could add here.
    PrintBench("fw_floor_paced_share_pct", floorMeanUs / blockUs * 100.0, "%");
    PrintBench("fw_paced_total_s", run.totalSeconds, "s");
    PrintBench("fw_wire_time_s", wire, "s");
    PrintBench("fw_paced_deviation_pct", std::abs(run.totalSeconds - wire) / wire * 100.0, "%");
    PrintBench("fw_paced_wakeups_per_block", PerBlock(run, run.blockWakeUps), "x");
    PrintBench("fw_paced_paint_wakeups_per_block", PerBlock(run, run.blockPaintWakeUps), "x");
    PrintBench("fw_paced_traced_total_s", traced.totalSeconds, "s");
    PrintBench("fw_paced_trace_ratio", traced.totalSeconds / run.totalSeconds, "x");
    PrintBench("fw_paced_traced_wakeups_per_block", PerBlock(traced, traced.blockWakeUps), "x");
    return true;
}

bool RunBehindUsbAdapter(std::chrono::milliseconds latency)
{
    CUpdateRig rig(true, latency);
    const SRun run = rig.Update(FW_IMAGE_MAX);
    if (!run.ok) {
        std::fprintf(stderr, "update behind a %lld ms adapter did not finish\n",
                     static_cast<long long>(latency.count()));
        return false;
    }
    const std::string name = "fw_usb_latency_" + std::to_string(latency.count()) + "ms_total_s";
    PrintBench(name.c_str(), run.totalSeconds, "s");
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The window's process settings: its painting threads count as in the window.
    SetUpApplication(app);
    const bool ok = RunUnpaced() && RunPaced() && RunBehindUsbAdapter(16ms) && RunBehindUsbAdapter(1ms);
    return ok ? 0 : 1;
}
