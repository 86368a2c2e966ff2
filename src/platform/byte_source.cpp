/*
 * Reads a file through its descriptor at absolute offsets, or copies from a string_view over bytes
 * the source does not own. A file source closes its descriptor only when it opened it.
 */
#include "platform/byte_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/posix_file.h"

namespace trackwise::platform {

FileSource::FileSource(const std::string& path)
    : fd_(OpenRetrying(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK)) {}

FileSource::~FileSource() {
  if (owned_ && fd_ >= 0) ::close(fd_);
}

std::optional<std::uint64_t> FileSource::Length() {
  struct stat info {};
  // Only a regular file has a length; a pipe, a device or a failed open gives none.
  if (fd_ < 0 || ::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return static_cast<std::uint64_t>(info.st_size);
}

std::size_t FileSource::ReadSome(std::uint64_t offset, void* buffer, std::size_t size) {
  return fd_ < 0 ? 0 : ReadFullyAt(fd_, buffer, size, offset);
}

std::size_t MemorySource::ReadSome(std::uint64_t offset, void* buffer, std::size_t size) {
  if (offset >= bytes_.size()) return 0;
  // Example: 10 bytes, offset 8 and size 5 copy 2.
  const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(size, bytes_.size() - offset));
  std::memcpy(buffer, bytes_.data() + offset, n);
  return n;
}

}  // namespace trackwise::platform
