/*
 * Fills the first "%d" of a tick text; without one the text stays unchanged.
 */
#include "terminal/protocol/ParamTexts.h"

std::string FormatTickText(const char* format, int milliseconds)
{
    std::string text(format);
    const std::size_t at = text.find("%d");
    if (at != std::string::npos)
        text.replace(at, 2, std::to_string(milliseconds));
    return text;
}
