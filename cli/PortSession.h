#pragma once

// One terminal line for the command line tool: a line session, as the window
// holds one (the serial engine, its hand-over, the receive state with the
// dispatcher routing by it, the port-open flag), and what only the tool
// needs around it: the 100 ms timers the parameter requests count with, the
// time of the last delivery and the gathering of text on the monitor. The
// hand-over's owner is the session itself, as the window is for the
// window's line. The thread that opens a session is its owner: it alone
// calls RunUntil, and every handler (dispatcher, parser, transfer engine,
// timers) runs one received byte at a time, exactly as in the window, either
// there or, while that thread sleeps in RunUntil, on the line's monitor
// thread, which then runs the transfer engine right after its read without
// waking anyone. Never both at once. Text in line display is gathered by the
// monitor (CDeliveryPacing), as the window gathers it, so a talkative
// terminal costs a wake-up per gathering. Several sessions run side by side,
// one thread each, sharing nothing.
//
// A session given a trace recorder (cli/TraceOptions.h) feeds it from the
// engine, the receive state's changes and its outcomes; the recorder ends
// after the line, or goes on with the command's next session (a monitor
// that opens the device again).

#include "cli/CliError.h"
#include "cli/TickTimers.h"
#include "cli/TraceOptions.h"
#include "serial/platform/LineSession.h"
#include "serial/platform/SerialOwner.h"
#include "serial/protocol/DeliveryPacing.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

class CPortSession final : public ISerialOwner {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr unsigned BAUD = 115200;
    // A request leaves after at most one read and a slot of 1024 bytes takes
    // 89 ms at BAUD; only a stuck line reaches this.
    static constexpr std::chrono::seconds WRITE_OUT_BOUND{2};

    explicit CPortSession(std::string devicePath, std::shared_ptr<CTraceRecorder> recorder = nullptr);
    ~CPortSession() override;
    CPortSession(const CPortSession&) = delete;
    CPortSession& operator=(const CPortSession&) = delete;

    // Opens the device and starts the monitor. Throws the CCliError of
    // PortRefusal.h when the device cannot be had; a line setting that
    // failed is named on standard error and the command goes on.
    void Open();

    const std::string& DevicePath() const { return m_strDevicePath; }
    CLineSession& Line() { return m_line; }
    CReceiveState& RxState() { return m_line.RxState(); }
    CReceiveDispatcher& Dispatcher() { return m_line.Dispatcher(); }
    CSerialPort& Port() { return m_line.Port(); }
    CTickTimers& Timers() { return m_timers; }
    void SetTimerHandler(std::function<void(int)> onTimer) { m_onTimer = std::move(onTimer); }
    Clock::time_point LastReceived() const { return m_lastReceived; }

    // WriteFailed: the engine could not write a request (the terminal did
    // not get it) and the device is still there.
    enum class EStop { Done, Deadline, Interrupted, PortLost, WriteFailed };
    // Serves received bytes and due timers until `done` holds (checked after
    // every delivery and tick, and at least every 100 ms), the deadline
    // passes, a stop signal comes, or the line fails: the device disappears
    // or a write fails. A failed line stops the monitor and is reported by
    // every later call, so no command that met one can end in success.
    EStop RunUntil(const std::function<bool()>& done, Clock::time_point deadline);
    // RunUntil with the end a command cannot go past: the deadline becomes a
    // time-out error, a stop signal Interrupted, a lost device PortLost.
    void RunOrThrow(const std::function<bool()>& done, Clock::time_point deadline,
                    const std::string& timeoutMessage);
    // The error RunOrThrow throws for a stop other than Done.
    void ThrowForStop(EStop stop, const std::string& timeoutMessage) const;
    // Serves the line until the pending write has been written and its bytes
    // have left the driver (each wait bounded by WRITE_OUT_BOUND; a bound
    // that passes throws CCliError Failed, naming what did not go out).
    void FinishWrites();
    // How every command lets go of its port: FinishWrites, then the line's
    // close (CLineSession::Close: no port open, the line holds what comes)
    // and the monitor stops; a line that failed meanwhile is thrown as by
    // ThrowForStop.
    void Close();

    // Into the trace, if there is one: a whole note ("outcome <text>").
    void Note(std::string_view text) const;

    void OnSerialBytes(const uint8_t* bytes, std::size_t count) override;
    void OnSerialError(const std::string& message) override;
    void OnPortLost() override;

private:
    void FireDueTimers();
    // After an OnSerialError: stops the monitor, which serves the OnPortLost
    // that may follow, and tells which of the two failures it was.
    EStop LineFailure();

    // The error of a stop other than Done.
    CCliError StopError(EStop stop, const std::string& timeoutMessage) const;

    std::string m_strDevicePath;
    std::shared_ptr<CTraceRecorder> m_recorder;  // outlives the line that feeds it
    CLineSession m_line;
    CTickTimers m_timers;
    CDeliveryPacing m_pacing;  // lets the monitor gather text that only is shown
    std::function<void(int)> m_onTimer;
    Clock::time_point m_lastReceived;
    bool m_bPortLost = false;
    bool m_bLineFailed = false;  // OnSerialError came
};
