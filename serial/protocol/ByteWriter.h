#pragma once

#include <cstdint>

// The one way bytes reach the line: a single write slot that a newer request
// replaces. The serial engine implements it; tests may record instead.
class IByteWriter {
public:
    virtual ~IByteWriter() = default;
    virtual void RequestWrite(const uint8_t* bytes, int count) = 0;
};
