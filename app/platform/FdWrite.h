#pragma once

// The durable file writes (capture log, settings rewrite, copies of the
// default settings): a whole buffer to a file descriptor, write(2) again
// after a short write or a signal, until every byte is written or the system
// refuses one; and the sync of the folder that makes a new name last.

#include "app/platform/SysError.h"

#include <cstddef>
#include <string>

SSysError WriteAll(int fd, const char* bytes, std::size_t count);

// A new or renamed file's name only survives a power loss once its folder
// is synced: the folder of `path` (the working directory when it names none).
SSysError SyncDirectoryOf(const std::string& path);
