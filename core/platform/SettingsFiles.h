#pragma once

// Reading the two settings files at start-up, in the folder that
// SettingsFolders.h chooses; neither is ever created here. A read takes at
// most the given number of bytes from the start of the file; a file that is
// not a regular one, or larger than SETTINGS_FILE_MAX, is refused with the
// cause, so the caller can name the file and the reason.

#include "core/platform/RegularFile.h"

#include <cstddef>

inline constexpr const char* INIT_TEXT_NAME = "init.text";
inline constexpr const char* PTERINIT_TEXT_NAME = "PTERinit.text";

SFileRead ReadFileHead(const char* path, std::size_t maxBytes);
