/*
 * Cuts out the text between the last opening parenthesis and a final closing one.
 */
#include "ports/protocol/PortListItem.h"

std::string PortListItem(const std::string& friendlyName)
{
    if (friendlyName.size() < 2 || friendlyName.back() != ')')
        return friendlyName;
    const auto open = friendlyName.rfind('(');
    // Empty parentheses count as no group.
    if (open == std::string::npos || open + 2 >= friendlyName.size())
        return friendlyName;
    return friendlyName.substr(open + 1, friendlyName.size() - open - 2);
}
