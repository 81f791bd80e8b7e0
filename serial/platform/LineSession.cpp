/*
 * Keeps the open flag and the receive state in step: both ways a port ends, Close and OnPortLost,
 * leave the flag false and then call PortClosed.
 */
#include "serial/platform/LineSession.h"

CLineSession::CLineSession(ISerialOwner& receiver, std::function<void()> wake)
    : m_handover(receiver, std::move(wake))
{
    m_nRxState.SetCommandHook([this] { m_port.WithdrawAnswer(); });
}

CLineSession::~CLineSession()
{
    // StopMonitor serves deliveries while it waits, so it runs while the members a handler may use
    // still exist.
    m_port.StopMonitor();
}

SPortOpen CLineSession::OpenPort(const std::string& devicePath, unsigned baud)
{
    return m_port.OpenPort(m_handover, devicePath, baud);
}

void CLineSession::StartMonitor()
{
    m_port.StartMonitor();
    m_bPortOpen = true;
}

bool CLineSession::Close()
{
    const bool bWasOpen = m_bPortOpen;
    if (bWasOpen) {
        // Signals without waiting: the monitor may still be writing when Close returns.
        m_port.SignalShutdownAfterWrite();
        m_bPortOpen = false;
    }
    m_nRxState.PortClosed();
    return bWasOpen;
}

void CLineSession::SetRecorder(ILineTap& recorder)
{
    m_port.SetTap(&recorder);
    m_nRxState.SetChangeHook([&recorder](::RxState to) { recorder.Note(std::string("state ") + RxStateName(to)); });
}

void CLineSession::OnPortLost()
{
    m_bPortOpen = false;
    m_nRxState.PortClosed();
}
