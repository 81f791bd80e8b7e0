#pragma once

// One terminal line: the serial engine with its hand-over, the line's receive
// state with the dispatcher that routes every received byte by it, and
// whether a port is open. The engine is the line's byte writer.
//
// The front end that owns the session receives the engine's deliveries as the
// ISerialOwner it hands in (its OnSerialBytes passes them on to Dispatcher());
// `wake` runs on the monitor thread when a delivery waits for ServePending.
// The window owns one session; the pages, the capture buttons and the
// dispatcher's collectors are handed its parts. The command line tool's port
// session (cli/PortSession.h) owns one too, and lends the owner's role to the
// monitor through Handover() instead of being woken.
//
// Threads: only the owner's thread calls the session; the engine's monitor
// thread reaches the owner through the hand-over alone (SyncHandover.h).

#include "core/protocol/ReceiveDispatcher.h"
#include "core/protocol/ReceiveState.h"
#include "serial/platform/SerialOwner.h"
#include "serial/platform/SerialPort.h"
#include "serial/platform/SyncHandover.h"
#include "core/protocol/LineNotes.h"
#include "serial/protocol/LineTap.h"

#include <functional>
#include <string>

class CLineSession {
public:
    CLineSession(ISerialOwner& receiver, std::function<void()> wake);
    // Stops the monitor, which delivers to the hand-over.
    ~CLineSession();
    CLineSession(const CLineSession&) = delete;
    CLineSession& operator=(const CLineSession&) = delete;

    // Takes the device; what went wrong is in the result (SerialPort.h).
    // Nothing is read until StartMonitor.
    SPortOpen OpenPort(const std::string& devicePath, unsigned baud);
    // Starts the monitor on the device OpenPort took: the port is open.
    void StartMonitor();
    // Close: a write asked for just before still leaves, then the monitor
    // ends; the device stays held until the next OpenPort. Whether a port was
    // open or not, the line holds what it receives from now on (RX_HOLD).
    // True if a port was open.
    bool Close();
    // The monitor found the device gone and has ended.
    void OnPortLost();
    // Records the line from now on: the engine's chunks and events, and each
    // change of the receive state as a note ("state RX_..."). Set while no
    // port is open; the recorder outlives the session.
    void SetRecorder(ILineTap& recorder);

    const bool& PortOpen() const { return m_bPortOpen; }
    CReceiveState& RxState() { return m_nRxState; }
    CReceiveDispatcher& Dispatcher() { return m_dispatcher; }
    CSyncHandover& Handover() { return m_handover; }
    CSerialPort& Port() { return m_port; }

private:
    CReceiveState m_nRxState;
    bool m_bPortOpen = false;
    CReceiveDispatcher m_dispatcher{m_nRxState};
    CSyncHandover m_handover;
    CSerialPort m_port;
};
