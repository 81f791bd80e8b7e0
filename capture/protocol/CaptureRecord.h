#pragma once

// The capture log's names and records, apart from the file that holds them.
// A log is a text file in the old sense: every LF that goes in is stored as
// CR LF, so each record (header, terminal line, the final CR LF) ends on disk
// in CR CR LF.

#include <ctime>
#include <string>
#include <string_view>

// What a capture sends first, from the window's Capture button and from
// marvane-cli monitor --capture: the terminal then prints what it has stored.
inline constexpr std::string_view CAPTURE_COMMAND = "load\r";

// logDir + "LOG" + "%Y%m%d_%H%M%S" + ".text"; from the second log of the
// same second on (nCopy 2, 3, ...) with "_" and that number before ".text".
std::string CaptureLogPath(const std::string& logDir, const std::tm& start, int nCopy = 1);
// "%Y/%m/%d %H:%M:%S\r\n", before the LF translation.
std::string CaptureHeaderLine(const std::tm& start);
// The bytes `text` takes on disk: each LF preceded by a CR. Appends to `disk`.
void AppendDiskBytes(std::string_view text, std::string& disk);
