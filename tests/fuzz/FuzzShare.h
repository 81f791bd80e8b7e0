#pragma once

// Picks a fixed share of inputs for a path that costs far more than a typical
// input, such as a flood past a bound or a long file read to its end. The pick
// is a hash of the whole input, so the share stays the same whatever the
// corpus holds (nearly every mutation changes the hash), and one input always
// takes the same path, as coverage feedback needs.

#include <cstdint>
#include <string_view>

inline bool PickedOneIn(uint32_t share, std::string_view input)
{
    uint32_t hash = 2166136261u;  // FNV-1a
    for (const char c : input)
        hash = (hash ^ static_cast<uint8_t>(c)) * 16777619u;
    return hash % share == 0;
}
