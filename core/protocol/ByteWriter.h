#pragma once

#include "core/protocol/LineBytes.h"

#include <cstddef>
#include <cstdint>

// What the engine's write slot holds: one request of 1..1024 bytes.
inline constexpr std::size_t WRITE_SLOT_SIZE = 1024;
using CLineBytes = CBoundedBytes<WRITE_SLOT_SIZE>;

// The one way bytes reach the line: a single write slot that a newer request
// replaces. The serial engine implements it; tests may record instead. Every
// request fits the slot by its type, so none is refused.
//
// An answer held ready: a handler that knows how it will answer the
// terminal's next byte, if that byte comes alone, may hand the answer over
// ahead (ArmAnswer). A writer that can sends it the moment the byte is read,
// before the byte is handled, and the handler's own request for the same
// bytes then writes nothing. The answer must stay what the handler would
// ask for: whatever changes that (a command, a moved receive state, a
// replaced image) withdraws it first. A writer that cannot answer ahead
// ignores both calls, and the answer leaves when the handler asks for it.
class IByteWriter {
public:
    virtual ~IByteWriter() = default;
    virtual void RequestWrite(CLineBytes bytes) = 0;
    // Replaces the answer held before.
    virtual void ArmAnswer(uint8_t /*trigger*/, CLineBytes /*answer*/) {}
    // Drops the answer held ready. If it has already left for a byte that
    // was read and not yet handled, that byte is handled first, so that what
    // withdraws the answer comes after it, as the answer did.
    virtual void WithdrawAnswer() {}
};
