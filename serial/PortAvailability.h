#pragma once

// What "this port is free" means, the same for the engine and the port list.
// A port is busy when it cannot be opened, when a live UUCP lock file
// (/var/lock/LCK..<device name>, holding a running process id) names it, when
// another open file holds flock() on it, or when it is in exclusive mode
// (TIOCEXCL; checked with TIOCGEXCL as well, since root may open such a
// port anyway).

#include <string>

// Opens the device read/write, non-blocking, without making it the
// controlling terminal, and takes it for exclusive use (flock and TIOCEXCL).
// Returns the descriptor, or -1 with errno set (EBUSY when it is held).
int OpenExclusive(const std::string& devicePath);
// Undoes OpenExclusive: exclusive mode off first, then the lock, then close.
void CloseExclusive(int fd);

// The open test for the port list: opens, checks every holder, closes again,
// and changes no line setting.
bool CanOpenPort(const std::string& devicePath);

// True when a lock file for the device names a process that is alive.
bool HasLiveLockFile(const std::string& devicePath);
std::string LockFilePath(const std::string& devicePath);
