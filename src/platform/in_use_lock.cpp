#include "platform/in_use_lock.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace trackwise::platform {

namespace {

// SQLite locks the bytes from 1 GiB up to 1 GiB + 512; this one lies beyond.
constexpr off_t kMarkByte = 0x40000000 + 1024;

}  // namespace

InUseLock::~InUseLock() {
  if (fd_ >= 0) ::close(fd_);
}

InUseLock& InUseLock::operator=(InUseLock&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

Result<InUseLock> InUseLock::Take(const std::string& path, bool exclusive) {
  const int fd = ::open(path.c_str(), (exclusive ? O_RDWR : O_RDONLY) | O_CLOEXEC);
  if (fd < 0) return Status::Error(Status::Code::kIo, path + ": " + std::strerror(errno));
  InUseLock lock(fd);
  struct flock region {};
  region.l_type = exclusive ? F_WRLCK : F_RDLCK;
  region.l_whence = SEEK_SET;
  region.l_start = kMarkByte;
  region.l_len = 1;
  if (::fcntl(fd, F_OFD_SETLK, &region) == 0) return lock;
  if (errno == EAGAIN || errno == EACCES) {
    return Status::Error(Status::Code::kBusy, exclusive ? path + ": the catalogue is open in Trackwise"
                                                        : path + ": the catalogue is being compacted");
  }
  // No locks on this file system: nobody can be told apart, so nobody is
  // refused.
  return InUseLock();
}

Result<InUseLock> InUseLock::Share(const std::string& path) { return Take(path, false); }
Result<InUseLock> InUseLock::Exclusive(const std::string& path) { return Take(path, true); }

}  // namespace trackwise::platform
