#pragma once

#include <string>
#include <string_view>

// A shown line for printing on its own: decoded for display, without the LF
// that a CR LF line end leaves at the start of the next line and without its
// own CR LF.
std::string PrintableLine(std::string_view lineBytes);
