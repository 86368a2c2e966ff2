/*
 * Wrappers over open, openat, pread and write that retry on EINTR and carry short reads and writes
 * on until done, plus a start-up check that fills closed standard descriptors with /dev/null.
 */
#include "platform/posix_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace trackwise::platform {

int OpenRetrying(const char* path, int flags, mode_t mode) {
  int fd = -1;
  do {
    fd = ::open(path, flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

int OpenAtRetrying(int directoryFd, const char* name, int flags, mode_t mode) {
  int fd = -1;
  do {
    fd = ::openat(directoryFd, name, flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

std::size_t ReadFullyAt(int fd, void* buffer, std::size_t size, std::uint64_t offset) {
  auto* out = static_cast<char*>(buffer);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pread(fd, out + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    // A zero return is the end of the file and a negative one an error. Either way the count so
    // far is returned.
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

bool WriteFully(int fd, const void* data, std::size_t size) {
  const auto* in = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd, in, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    // A write that returns 0 for a nonzero size would loop forever, so it becomes a failure with
    // EIO.
    if (n == 0) {
      errno = EIO;
      return false;
    }
    in += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool EnsureStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    // Only EBADF means the descriptor is closed. An open descriptor, or any other fcntl error,
    // leaves it alone.
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free number: this one, since those below are open.
    const int opened = OpenRetrying("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened != fd) {
      if (opened >= 0) ::close(opened);
      return false;
    }
  }
  return true;
}

}  // namespace trackwise::platform
