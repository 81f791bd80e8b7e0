/*
 * Compares each byte with the mark's last one and, if equal, looks back through the ring for the
 * others.
 */
#include "firmware/protocol/MarkDetector.h"

CMarkDetector::CMarkDetector(std::string_view mark) : m_mark(mark) {}

bool CMarkDetector::Take(uint8_t byte)
{
    const int last = static_cast<int>(m_mark.size()) - 1;
    bool match = byte == static_cast<uint8_t>(m_mark[static_cast<std::size_t>(last)]);
    for (int back = 1; match && back <= last; ++back)
        match = Before(back) == static_cast<uint8_t>(m_mark[static_cast<std::size_t>(last - back)]);
    if (match) {
        // Cleared so that no byte of this match can count towards the next.
        m_abRing.fill(0);
        m_nPos = 0;
        return true;
    }
    m_abRing[static_cast<std::size_t>(m_nPos)] = byte;
    // The write position stays put after an unmatched last byte. With the mark "..:", the input
    // ".:.:" therefore matches: the first colon is overwritten by the second dot, and the last
    // colon finds two dots before it.
    if (byte != static_cast<uint8_t>(m_mark[static_cast<std::size_t>(last)]))
        m_nPos = (m_nPos + 1) % 3;
    return false;
}

uint8_t CMarkDetector::Before(int back) const
{
    return m_abRing[static_cast<std::size_t>((m_nPos + 3 - back) % 3)];
}
