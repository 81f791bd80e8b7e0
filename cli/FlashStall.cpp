/*
 * Compares two elapsed times with one limit; reaching the limit exactly already counts, so with 10
 * s a gap of 10000 ms is a stall.
 */
#include "cli/FlashStall.h"

CFlashStallWatch::CFlashStallWatch(std::chrono::milliseconds silenceTimeout, Clock::time_point start)
    : m_silenceTimeout(silenceTimeout), m_lastStep(start)
{
}

EFlashStall CFlashStallWatch::Check(Clock::time_point now, Clock::time_point lastReceived) const
{
    if (now - lastReceived >= m_silenceTimeout)
        return EFlashStall::Silent;
    if (now - m_lastStep >= m_silenceTimeout)
        return EFlashStall::NoProgress;
    return EFlashStall::None;
}
