// The file calls the program makes everywhere, each tried again when a
// signal interrupts it, and reads and writes carried on until done.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

namespace trackwise::platform {

// open(2) and openat(2); -1 with errno on failure.
int OpenRetrying(const char* path, int flags, mode_t mode = 0);
int OpenAtRetrying(int directoryFd, const char* name, int flags, mode_t mode = 0);

// Reads up to `size` bytes at `offset`, stopping only at the end of the file
// or at an error (errno tells). Returns how many bytes were read.
std::size_t ReadFullyAt(int fd, void* buffer, std::size_t size, std::uint64_t offset);

// Writes all of `data`; false with errno on failure.
bool WriteFully(int fd, const void* data, std::size_t size);

// Opens /dev/null on each of the descriptors 0, 1 and 2 that is closed, so
// that no file the program opens later gets one of those numbers (and
// output meant for a closed standard output never lands in it). Called
// first thing in every main(); false when one could not be opened.
bool EnsureStandardDescriptors();

}  // namespace trackwise::platform
