#pragma once

// Writing a whole buffer to a file descriptor, for the durable file writes
// (capture log, settings rewrite, copies of the default settings): write(2)
// again after a short write or a signal, until every byte is written or the
// system refuses one.

#include "app/platform/SysError.h"

#include <cstddef>

SSysError WriteAll(int fd, const char* bytes, std::size_t count);
