#pragma once

// The one-call sender for complete commands: text sentences, short text
// commands and single control bytes go on the line exactly as handed over,
// with nothing added, through the engine's write slot.

#include "core/protocol/ByteWriter.h"

#include <cstddef>

class MostComman {
public:
    static constexpr std::size_t MAX_SEND = 512;
    // 1..512 bytes, checked when made (LineBytes.h), so a send cannot fail.
    using CCommandBytes = CBoundedBytes<MAX_SEND>;

    static void Send(IByteWriter& writer, CCommandBytes command);
};
