#pragma once

// Reading the two settings files at start-up, in the folder that
// SettingsFolders.h chooses. A read takes at most the given number of bytes from the start of the file and reports the errno value of a
// failed open or read, so the caller can name the file and the cause.

#include <cstddef>
#include <string>

inline constexpr const char* INIT_TEXT_NAME = "init.text";
inline constexpr const char* PTERINIT_TEXT_NAME = "PTERinit.text";

struct SFileText {
    int nError = 0;  // 0: read; else the errno value of the failure
    std::string strText;
};

SFileText ReadFileHead(const char* path, std::size_t maxBytes);
