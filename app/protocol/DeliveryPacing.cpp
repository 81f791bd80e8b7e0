/*
 * Decides whether pending bytes are served at once or gathered first; gathering is for the two
 * text states on a slow line.
 */
#include "app/protocol/DeliveryPacing.h"

#include "app/protocol/RxState.h"

CDeliveryPacing::EDelivery CDeliveryPacing::OnDeliveryPending(int nRxState)
{
    const bool bTextOnly = nRxState == RX_MONITOR || nRxState == RX_HOLD;
    if (!bTextOnly || m_bFastLine)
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
    // Multiplying avoids a division by zero: with no time elapsed, one byte already counts as
    // fast.
    m_bFastLine = static_cast<double>(count) > GATHER_BELOW_BYTES_PER_S * seconds;
}
