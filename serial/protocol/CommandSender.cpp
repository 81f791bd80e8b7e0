/*
 * Refuses commands of an impossible length and hands the writer a copy of the rest; the text
 * overload ends in the byte one.
 */
#include "serial/protocol/CommandSender.h"

#include <cstring>

int MostComman::Send(IByteWriter& writer, const uint8_t* bytes, int count)
{
    if (count < 0 || count > MAX_SEND || (count > 0 && bytes == nullptr))
        return -1;
    uint8_t staging[MAX_SEND] = {};
    if (count > 0)
        std::memcpy(staging, bytes, static_cast<std::size_t>(count));
    writer.RequestWrite(staging, count);
    return 0;
}

int MostComman::Send(IByteWriter& writer, std::string_view text)
{
    // Compared before the cast to int, so that a huge length cannot wrap into an accepted count.
    if (text.size() > static_cast<std::size_t>(MAX_SEND))
        return -1;
    return Send(writer, reinterpret_cast<const uint8_t*>(text.data()), static_cast<int>(text.size()));
}
