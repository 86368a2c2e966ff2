/*
 * Keeps one descriptor per catalogue file in each process, keyed by device and inode, and counts
 * the shared and exclusive marks held on it. Take opens or reuses that descriptor under one mutex
 * and switches to a writable descriptor when an exclusive mark needs it. The one-byte OFD lock is
 * set only by the first shared mark or by an exclusive one. Release lowers the counts and unlocks
 * once none are left, closing the descriptor only when the file has no links. On a file system
 * that rejects locks, the mark is still counted but nothing is locked.
 */
#include "platform/in_use_lock.h"
#include "platform/posix_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace trackwise::platform {

namespace {

// SQLite locks the bytes from 1 GiB up to 1 GiB + 512; this one lies beyond.
constexpr off_t kMarkByte = 0x40000000 + 1024;

// The descriptor kept for one file and the marks this process holds on it.
struct Holder {
  int fd = -1;
  // F_WRLCK needs a descriptor opened O_RDWR; this records whether fd is one.
  bool writable = false;
  // Number of shared InUseLocks; the read lock is set on 0 to 1 and cleared on 1 to 0.
  int shared = 0;
  bool exclusive = false;
  bool unlocked = false;  // the file system keeps no locks: nothing is held
};

std::mutex& Guard() {
  static std::mutex mutex;
  return mutex;
}
// The file's device and inode number.
using FileKey = std::pair<dev_t, ino_t>;
// Entries are erased only in Release, when the file has no links left.
std::map<FileKey, Holder>& Holders() {
  static std::map<FileKey, Holder> holders;
  return holders;
}
// Descriptors that were replaced by a writable one; closing them could drop
// another connection's locks, so they stay open.
std::vector<int>& Spare() {
  static std::vector<int> spare;
  return spare;
}

// O_NONBLOCK keeps the open from blocking if a FIFO has replaced the file since stat.
int OpenForMark(const std::string& path, bool writable) {
  return OpenRetrying(path.c_str(), O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (writable ? O_RDWR : O_RDONLY));
}

// Sets (F_RDLCK, F_WRLCK) or clears (F_UNLCK) the mark byte. 0, or errno.
int Mark(int fd, short type) {
  struct flock region {};
  region.l_type = type;
  region.l_whence = SEEK_SET;
  region.l_start = kMarkByte;
  region.l_len = 1;
  return ::fcntl(fd, F_OFD_SETLK, &region) == 0 ? 0 : errno;
}

// EAGAIN and EACCES mean a conflicting lock held elsewhere; any other error is taken as a file
// system without locks.
bool NoLocksHere(int err) { return err != EAGAIN && err != EACCES; }

}  // namespace

InUseLock::InUseLock(InUseLock&& other) noexcept
    : dev_(other.dev_), ino_(other.ino_), held_(other.held_), exclusive_(other.exclusive_) {
  other.held_ = false;
}

InUseLock& InUseLock::operator=(InUseLock&& other) noexcept {
  if (this != &other) {
    Release();
    dev_ = other.dev_;
    ino_ = other.ino_;
    held_ = other.held_;
    exclusive_ = other.exclusive_;
    other.held_ = false;
  }
  return *this;
}

Result<InUseLock> InUseLock::Take(const std::string& path, bool exclusive) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return Status::Error(Status::Code::kIo, path + ": " + std::strerror(errno));
  if (!S_ISREG(info.st_mode)) return Status::Error(Status::Code::kInvalid, path + ": not a regular file");
  const FileKey key{info.st_dev, info.st_ino};
  // Built up front so that each busy exit below returns the same Status, worded for the side that
  // asks.
  const Status busy = Status::Error(Status::Code::kBusy, exclusive ? path + ": the catalogue is open in Trackwise"
                                                                   : path + ": the catalogue is being compacted");

  std::lock_guard lock(Guard());
  auto& holders = Holders();
  auto found = holders.find(key);
  if (found == holders.end()) {
    Holder holder;
    holder.fd = OpenForMark(path, true);
    holder.writable = holder.fd >= 0;
    // A read-only file or file system falls back to a read-only descriptor, which can still hold
    // the read lock.
    if (holder.fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) holder.fd = OpenForMark(path, false);
    if (holder.fd < 0) return Status::Error(Status::Code::kIo, path + ": " + std::strerror(errno));
    found = holders.emplace(key, holder).first;
  }
  Holder& holder = found->second;

  if (exclusive) {
    // Local counts are checked first, since locks on this one descriptor never conflict with each
    // other.
    if (holder.shared > 0 || holder.exclusive) return busy;
    if (!holder.writable) {
      // A write lock needs a descriptor open for writing.
      const int fd = OpenForMark(path, true);
      if (fd < 0) return Status::Error(Status::Code::kReadOnly, path + ": the file is read-only");
      // The read-only descriptor goes to Spare rather than being closed.
      Spare().push_back(holder.fd);
      holder.fd = fd;
      holder.writable = true;
    }
    const int err = Mark(holder.fd, F_WRLCK);
    if (err != 0 && !NoLocksHere(err)) return busy;
    // Release skips F_UNLCK when the lock was refused.
    holder.unlocked = err != 0;
    holder.exclusive = true;
  } else {
    if (holder.exclusive) return busy;
    // Only the first sharer locks; three Share calls lock once and leave shared at 3.
    if (holder.shared == 0) {
      const int err = Mark(holder.fd, F_RDLCK);
      if (err != 0 && !NoLocksHere(err)) return busy;
      holder.unlocked = err != 0;
    }
    ++holder.shared;
  }
  return InUseLock(key.first, key.second, exclusive);
}

void InUseLock::Release() {
  if (!held_) return;
  held_ = false;
  std::lock_guard lock(Guard());
  auto& holders = Holders();
  const auto found = holders.find(FileKey{dev_, ino_});
  if (found == holders.end()) return;
  Holder& holder = found->second;
  if (exclusive_) {
    holder.exclusive = false;
  } else if (holder.shared > 0) {
    --holder.shared;
  }
  // The byte stays locked while any mark on the file remains.
  if (holder.shared > 0 || holder.exclusive) return;
  if (!holder.unlocked) Mark(holder.fd, F_UNLCK);
  struct stat info {};
  // st_nlink 0 means every name of the file is gone, so the descriptor is closed and the entry
  // dropped; otherwise both are kept for the next mark.
  if (::fstat(holder.fd, &info) == 0 && info.st_nlink == 0) {
    ::close(holder.fd);
    holders.erase(found);
  }
}

Result<InUseLock> InUseLock::Share(const std::string& path) { return Take(path, false); }
Result<InUseLock> InUseLock::Exclusive(const std::string& path) { return Take(path, true); }

}  // namespace trackwise::platform
