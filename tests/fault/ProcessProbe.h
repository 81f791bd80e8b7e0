#pragma once

// What a test can see of its own process from /proc: open descriptors,
// threads and resident memory.

#include <cstddef>

std::size_t OpenDescriptorCount();
std::size_t ThreadCount();
std::size_t ResidentKiB();

// Resident memory is no measure of leaks under AddressSanitizer, whose
// quarantine keeps freed memory resident on purpose (its leak check covers it).
bool ResidentMemoryIsMeaningful();
