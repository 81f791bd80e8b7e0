#pragma once

// The one-call sender for complete commands: text sentences, short text
// commands and single control bytes go on the line exactly as handed over,
// with nothing added, through the engine's write slot.

#include "serial/protocol/ByteWriter.h"

#include <cstdint>
#include <string_view>

class MostComman {
public:
    static constexpr int MAX_SEND = 512;

    // 0..512 bytes are passed on unchanged; returns 0. A count outside that
    // range is refused with -1 and nothing is sent.
    static int Send(IByteWriter& writer, const uint8_t* bytes, int count);
    static int Send(IByteWriter& writer, std::string_view text);
};
