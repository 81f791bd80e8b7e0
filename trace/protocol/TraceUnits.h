#pragma once

// Where the units of a trace's byte streams end. The bytes of one direction
// are joined across records; the first unit of what is pending is
//   written  a 132-byte block (SOH first), 02, EOT, a "$" sentence through
//            its CR (and the LF after it), "reboot\r", "ver\r", "load\r",
//            the production test, or a run of other bytes up to the next
//            byte that starts a unit or through a line end;
//   read     ACK, NAK or CAN, a "$" sentence through its CR (and LF), or a
//            line of text through its LF, cut before ACK, NAK, CAN or "$".
// A unit may still grow while its write or read goes on; how long to wait
// is the flush: Wait (more of this write or read may come), Chunk (the write
// or read is over; for the read direction: something else happened, so the
// line is shown as far as it goes), All (the trace is over). Nothing waits
// without bound: a "$" run without CR ends at 256 bytes as the reply
// collector's does, other bytes at 256 too.

#include <cstddef>
#include <cstdint>
#include <string_view>

enum class ETraceFlush { Wait, Chunk, All };

inline constexpr uint8_t TRACE_CAN = 0x18;
inline constexpr std::size_t TRACE_SENTENCE_MAX = 256;
inline constexpr std::size_t TRACE_TEXT_MAX = 256;

// ACK, NAK or CAN: a unit of its own in the read direction.
bool IsTraceAnswerByte(uint8_t byte);

// The length of the first unit of `bytes` (not empty); 0 while it may grow.
std::size_t WrittenUnitLength(std::string_view bytes, ETraceFlush flush);
// bFirstMasked: the first byte was masked, so it is no control byte.
std::size_t ReadUnitLength(std::string_view bytes, bool bFirstMasked, ETraceFlush flush);
