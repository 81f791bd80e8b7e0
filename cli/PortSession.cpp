#include "cli/PortSession.h"

#include "cli/CliError.h"
#include "cli/Notice.h"
#include "cli/PortRefusal.h"
#include "cli/StopSignal.h"
#include "terminal/protocol/ParamPage.h"

#include <algorithm>

namespace {
constexpr std::chrono::milliseconds MAX_WAIT_SLICE{100};
// A bound on one lend, so that a wait without a deadline never needs a
// time point that far out; the monitor asks every MAX_WAIT_SLICE anyway.
// Longer than any update takes, so that the lending thread sleeps through it.
constexpr std::chrono::hours MAX_LEND{1};

// The engine's own words, at once: a command that goes on (a line setting)
// or ends later (a failed line) still shows what the system said.
void PrintLineError(const std::string& devicePath, const std::string& message)
{
    PrintNotice(devicePath + ": " + message);
}
}  // namespace

CPortSession::CPortSession(std::string devicePath, std::shared_ptr<CTraceRecorder> recorder)
    : m_strDevicePath(std::move(devicePath)),
      m_recorder(std::move(recorder)),
      // RunUntil lends its thread's role to the monitor, or serves what waits
      // when it takes it back, so a delivery needs no wake-up call.
      m_line(*this, [] {}),
      m_timers(std::chrono::milliseconds(PARAM_TIMER_PERIOD_MS)),
      m_lastReceived(Clock::now())
{
}

// The monitor delivers to this session, whose members after m_line (the
// pacing, the timers) go before m_line's own stop would come.
CPortSession::~CPortSession()
{
    m_line.Port().StopMonitor();
}

void CPortSession::Open()
{
    if (m_recorder)
        m_line.SetRecorder(*m_recorder);
    const SPortOpen opened = m_line.OpenPort(m_strDevicePath, BAUD);
    if (!opened.Opened()) {
        const CCliError refusal = PortRefusal(m_strDevicePath, opened.open.nError);
        Note(std::string("outcome ") + refusal.what());
        throw refusal;
    }
    if (opened.lineSetup)
        PrintLineError(m_strDevicePath, opened.lineSetup.Cause());
    m_line.StartMonitor();
    m_lastReceived = Clock::now();
}

// The monitor runs the handlers itself meanwhile (CSyncHandover::LendUntil),
// so a read costs one wake-up, the monitor's, and asks whether the wait is
// over after each one and every MAX_WAIT_SLICE of a quiet line (a stop
// signal, the command's own time-outs). This thread wakes only when it is,
// at a timer's due time (one a handler started too) or at the deadline.
CPortSession::EStop CPortSession::RunUntil(const std::function<bool()>& done,
                                           Clock::time_point deadline)
{
    for (;;) {
        if (m_bLineFailed)
            return LineFailure();
        if (done())
            return EStop::Done;
        if (StopRequested())
            return EStop::Interrupted;
        const Clock::time_point now = Clock::now();
        if (now >= deadline)
            return EStop::Deadline;
        Clock::time_point wakeAt = std::min(deadline, now + MAX_LEND);
        if (const auto due = m_timers.NextDue())
            wakeAt = std::min(wakeAt, *due);
        const std::function<bool()> over = [&] {
            const auto due = m_timers.NextDue();
            return m_bLineFailed || StopRequested() || (due && *due < wakeAt) || done();
        };
        m_line.Handover().LendUntil(over, wakeAt, MAX_WAIT_SLICE, [this] { m_line.Port().WakeForLend(); });
        FireDueTimers();
    }
}

CPortSession::EStop CPortSession::LineFailure()
{
    m_line.Port().StopMonitor();
    return m_bPortLost ? EStop::PortLost : EStop::WriteFailed;
}

void CPortSession::RunOrThrow(const std::function<bool()>& done, Clock::time_point deadline,
                              const std::string& timeoutMessage)
{
    ThrowForStop(RunUntil(done, deadline), timeoutMessage);
}

void CPortSession::ThrowForStop(EStop stop, const std::string& timeoutMessage) const
{
    if (stop == EStop::Done)
        return;
    const CCliError error = StopError(stop, timeoutMessage);
    Note(stop == EStop::Deadline ? "timeout " + timeoutMessage : std::string("outcome ") + error.what());
    throw error;
}

CCliError CPortSession::StopError(EStop stop, const std::string& timeoutMessage) const
{
    switch (stop) {
    case EStop::Done:
    case EStop::Deadline:
        break;
    case EStop::Interrupted:
        return CCliError(ECliExit::Interrupted, m_strDevicePath + ": interrupted");
    case EStop::PortLost:
        return CCliError(ECliExit::PortLost, m_strDevicePath + ": the device disappeared");
    case EStop::WriteFailed:
        return CCliError(ECliExit::Failed, m_strDevicePath + ": a command could not be written to the port");
    }
    return CCliError(ECliExit::Timeout, m_strDevicePath + ": " + timeoutMessage);
}

void CPortSession::FinishWrites()
{
    const std::string bound = std::to_string(WRITE_OUT_BOUND.count()) + " s";
    const EStop stop = RunUntil([this] { return m_line.Port().IsWriteIdle(); }, Clock::now() + WRITE_OUT_BOUND);
    if (stop == EStop::Deadline)
        throw CCliError(ECliExit::Failed,
                        m_strDevicePath + ": the last command was not written within " + bound);
    ThrowForStop(stop, "");
    if (!m_line.Port().WaitOutputSent(WRITE_OUT_BOUND))
        throw CCliError(ECliExit::Failed,
                        m_strDevicePath + ": the last bytes written did not leave the driver within " +
                            bound + "; the terminal may not have received them");
}

void CPortSession::Close()
{
    FinishWrites();
    // The line's own close, as the window's; nothing is left to write, and
    // the command waits for the monitor to end.
    m_line.Close();
    m_line.Port().StopMonitor();
    if (m_bLineFailed)
        ThrowForStop(LineFailure(), "");
}

void CPortSession::Note(std::string_view text) const
{
    if (m_recorder)
        m_recorder->Note(text);
}

void CPortSession::FireDueTimers()
{
    for (const int id : m_timers.TakeDue(Clock::now()))
        if (m_timers.IsRunning(id) && m_onTimer)
            m_onTimer(id);
}

void CPortSession::OnSerialBytes(const uint8_t* bytes, std::size_t count)
{
    m_lastReceived = Clock::now();
    m_line.Dispatcher().OnSerialBytes(bytes, count);
    m_line.Port().GatherNext(m_pacing.GatherAfterServed(m_line.RxState().Value(), count, m_lastReceived));
}

void CPortSession::OnSerialError(const std::string& message)
{
    PrintLineError(m_strDevicePath, message);
    m_bLineFailed = true;
}

void CPortSession::OnPortLost()
{
    m_bPortLost = true;
    m_line.OnPortLost();
}
