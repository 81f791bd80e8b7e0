#pragma once

// Finds a mark of two or three bytes in the terminal's text ("32" of the
// restart report, "..:" of the ready prompt), byte by byte, the way the
// update has always found it: the bytes go round a three-byte ring, and a
// byte equal to the mark's last byte that does not complete the mark takes
// no place there, so the next byte overwrites it.

#include <array>
#include <cstdint>
#include <string_view>

// The update's two marks.
inline constexpr std::string_view FW_RESTART_MARK = "32";
inline constexpr std::string_view FW_READY_MARK = "..:";

class CMarkDetector {
public:
    explicit CMarkDetector(std::string_view mark);

    // True when the byte completes the mark; the ring is cleared then.
    bool Take(uint8_t byte);

private:
    // The byte `back` places before the write position.
    uint8_t Before(int back) const;

    std::string_view m_mark;
    std::array<uint8_t, 3> m_abRing{};
    int m_nPos = 0;
};
