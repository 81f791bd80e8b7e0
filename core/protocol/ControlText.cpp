#include "core/protocol/ControlText.h"

#include <cstring>
#include <stdexcept>
#include <string>

const SControlText& ControlText(std::span<const SControlText> rows, const char* id)
{
    for (const SControlText& entry : rows)
        if (std::strcmp(entry.id, id) == 0)
            return entry;
    // A page asking for a control the table lacks is a fault in the program.
    throw std::logic_error(std::string("no language table row for control ") + id);
}

const char* BuildText(std::span<const SControlText> rows, const char* id, int nLanguage)
{
    const SControlText& entry = ControlText(rows, id);
    return entry.templateText ? entry.templateText : PickText(entry.text, nLanguage);
}
