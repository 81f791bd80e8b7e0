#pragma once

#include "core/protocol/LineBytes.h"

#include <cstddef>

// What the engine's write slot holds: one request of 1..1024 bytes.
inline constexpr std::size_t WRITE_SLOT_SIZE = 1024;
using CLineBytes = CBoundedBytes<WRITE_SLOT_SIZE>;

// The one way bytes reach the line: a single write slot that a newer request
// replaces. The serial engine implements it; tests may record instead. Every
// request fits the slot by its type, so none is refused.
class IByteWriter {
public:
    virtual ~IByteWriter() = default;
    virtual void RequestWrite(CLineBytes bytes) = 0;
};
