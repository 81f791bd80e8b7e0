#pragma once

// The durable file writes (capture log, settings rewrite, copies of the
// default settings, profiles): a whole buffer to a file descriptor, write(2)
// again after a short write or a signal, until every byte is written or the
// system refuses one; the sync of the folder that makes a new name last; and
// the replacement of a whole file that a crash cannot leave half written.

#include "core/platform/SysError.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <sys/stat.h>

SSysError WriteAll(int fd, const char* bytes, std::size_t count);

// A new or renamed file's name only survives a power loss once its folder
// is synced: the folder of `path` (the working directory when it names none).
SSysError SyncDirectoryOf(const std::string& path);

// How a replacement is made: the temporary file's mkstemp pattern beside
// the target (ending in XXXXXX), its mode, and a file whose owner and group
// it keeps where the process may give them (none: the writer's).
struct SReplacement {
    std::string strTempPattern;
    mode_t mode = 0;
    const struct stat* keepOwnerOf = nullptr;
};

struct SReplaceResult {
    SSysError error;
    // The temporary file could not be made: the folder's fault (not
    // writable, full), not the target's.
    bool bNoTempFile = false;
};

// Writes `text` to a new file as `how` says, syncs it and renames it over
// `target`, then syncs the folder. On failure the temporary file is removed
// and `target` is as it was. A folder sync that fails is not reported: the
// new text is in place either way, only the rename may not yet outlast a
// power loss.
SReplaceResult ReplaceFile(const std::string& target, std::string_view text, const SReplacement& how);
