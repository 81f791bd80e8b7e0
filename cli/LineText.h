#pragma once

// Text from the terminal on its way to the operator's terminal. The terminal
// may send any byte; printed as it came, an escape sequence would set the
// window title, clear the screen or write the clipboard, and a NUL would end
// the printed line early.

#include <string>
#include <string_view>

// The UTF-8 text with every control character but tab and LF (C0, DEL)
// written as "\x" and two lower-case hex digits ("\x1b", "\x00", "\x0d").
std::string VisibleText(std::string_view utf8);

// A shown line as text: decoded for display, without the LF that a CR LF line
// end leaves at the start of the next line and without its own CR LF. Its
// control characters are kept, for output that escapes them itself (JSON).
std::string DecodedLine(std::string_view lineBytes);

// DecodedLine for printing on its own, control characters made visible.
std::string PrintableLine(std::string_view lineBytes);
