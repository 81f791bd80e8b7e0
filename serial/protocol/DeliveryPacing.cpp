/*
 * Judges by receive state and line speed whether text may wait; the window's gathering and the
 * monitor's both rest on MayGather.
 */
#include "serial/protocol/DeliveryPacing.h"

#include "core/protocol/RxState.h"

bool CDeliveryPacing::MayGather(int nRxState) const
{
    const bool bTextOnly = nRxState == RX_MONITOR || nRxState == RX_HOLD;
    return bTextOnly && !m_bFastLine;
}

CDeliveryPacing::EDelivery CDeliveryPacing::OnDeliveryPending(int nRxState)
{
    if (!MayGather(nRxState))
        return EDelivery::ServeNow;
    if (m_bGathering)
        return EDelivery::KeepGathering;
    m_bGathering = true;
    return EDelivery::StartGathering;
}

void CDeliveryPacing::NoteServedBytes(std::size_t count, TimePoint now)
{
    const double seconds = std::chrono::duration<double>(now - m_lastServed).count();
    m_lastServed = now;
    // Multiplied out, so an interval of zero needs no division: after 1 ms the limit is about 65
    // bytes, so 100 bytes count as fast and 50 do not.
    m_bFastLine = static_cast<double>(count) > GATHER_BELOW_BYTES_PER_S * seconds;
}

std::chrono::milliseconds CDeliveryPacing::GatherAfterServed(int nRxState, std::size_t count, TimePoint now)
{
    NoteServedBytes(count, now);
    return MayGather(nRxState) ? GATHER : std::chrono::milliseconds(0);
}
