#pragma once

// Text on its way to the operator's terminal. The terminal may send any
// byte, and a profile, an option or a device name may hold any byte too;
// printed as it came, an escape sequence would set the window title, clear
// the screen or write the clipboard, a NUL would end the printed line early,
// and a byte that is not UTF-8 would come out as a replacement character
// that no script can match back to the bytes.

#include <string>
#include <string_view>

// The one shown form of any text marvane-cli prints: every control byte
// (0x00-0x1f) and DEL, and every byte that is not part of a well-formed
// UTF-8 character, as "\x" and two lower-case hex digits ("\x1b", "\x00",
// "\xff"); a backslash as "\\", so that the shown form reads back to
// exactly one text. Everything else, UTF-8 characters included, as it is.
std::string SafeText(std::string_view bytes);

// A shown line as text: decoded for display, without the LF that a CR LF line
// end leaves at the start of the next line and without its own CR LF. Its
// control characters are kept, for output that escapes them itself (JSON).
std::string DecodedLine(std::string_view lineBytes);

// DecodedLine for printing on its own, in the shown form.
std::string PrintableLine(std::string_view lineBytes);
