#pragma once

// Names that lead to something other than a regular file of a sane size,
// for the tests of every place that reads a file by name: a FIFO that no one
// writes (an open or read of it waits for ever), a link to /dev/zero (a read
// of it never ends) and a regular file one byte over the place's bound.

#include "tests/support/TempDir.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <sys/stat.h>

enum class EHostileFile { Fifo, DevZeroLink, OneByteTooLarge };

inline constexpr EHostileFile HOSTILE_FILES[] = {EHostileFile::Fifo, EHostileFile::DevZeroLink,
                                                 EHostileFile::OneByteTooLarge};

inline const char* HostileFileName(EHostileFile kind)
{
    switch (kind) {
    case EHostileFile::Fifo:
        return "FIFO";
    case EHostileFile::DevZeroLink:
        return "link to /dev/zero";
    case EHostileFile::OneByteTooLarge:
        return "one byte too large";
    }
    return "?";
}

// Puts the hostile file in place of whatever `path` held; the large one is
// `limit` + 1 bytes of `fill`. Returns the reason a refusal must give.
inline std::string MakeHostileFile(EHostileFile kind, const std::filesystem::path& path,
                                   std::size_t limit, char fill = 'x')
{
    std::filesystem::remove(path);
    switch (kind) {
    case EHostileFile::Fifo:
        ::mkfifo(path.c_str(), 0600);
        return "not a regular file";
    case EHostileFile::DevZeroLink:
        std::filesystem::create_symlink("/dev/zero", path);
        return "not a regular file";
    case EHostileFile::OneByteTooLarge:
        WriteBytes(path, std::string(limit + 1, fill));
        return "larger than " + std::to_string(limit) + " bytes";
    }
    return {};
}
