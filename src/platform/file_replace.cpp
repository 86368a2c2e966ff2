/*
 * Writes output files by building a temporary file beside the target and renaming it over the
 * target, and claims a fixed-name scratch file with an OFD lock. WriteWholeFile resolves links
 * with FollowLinks and classifies the result with KindOf. It refuses directories, non-regular
 * files and SQLite databases through CheckTarget, then runs a Replacement through Begin, Write and
 * Commit. ClaimedFile::Claim loops: it creates or opens the name, clears links and non-regular
 * files found there, and locks one byte. It then checks with Names that the name still points at
 * the locked inode before truncating the file.
 */
#include "platform/file_replace.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>
#include <utility>

#include "common/text.h"
#include "platform/posix_file.h"

namespace trackwise::platform {

namespace {

// The byte the claim locks: beyond SQLite's lock bytes (1 GiB to 1 GiB +
// 512), so SQLite's own connections to the file never meet it.
constexpr off_t kClaimByte = 0x40000000 + 1024;
// Pause between lock attempts while Claim waits for another holder; a 1000 ms wait gives roughly
// 20 tries.
constexpr auto kClaimPoll = std::chrono::milliseconds(50);

// The default argument reads errno at the call, so where a close could change errno the Status is
// built first, as on the ftruncate failure in Claim.
Status Errno(const std::string& what, int err = errno) {
  return Status::Error(Status::Code::kIo, what + ": " + std::strerror(err));
}

// Device and inode together identify a file; two paths naming one file compare equal here.
bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Whether `path` still names the file open as `fd`.
bool Names(const std::string& path, int fd) {
  // lstat, not stat: a symbolic link put under the name is an inode of its own, so it no longer
  // counts as naming the held file.
  struct stat named {}, held {};
  return ::lstat(path.c_str(), &named) == 0 && ::fstat(fd, &held) == 0 && SameFile(named, held);
}

// Flushes the directory after a rename so the new entry reaches the disk; if the directory cannot
// be opened, nothing is synced and the rename stands.
void SyncDirectory(const std::string& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

// Examples: "a/b/c" gives "a/b", "/c" gives "/", "c" gives ".", and "a/" gives "a".
std::string DirectoryOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Resolves one link per pass. Example: "out.txt" linking to "../x/out.txt" becomes
// "./../x/out.txt", because DirectoryOf("out.txt") is ".", and the next pass lstats that path.
Result<std::string> FollowLinks(const std::string& path) {
  std::string current = path;
  // As many links as the kernel follows in one path (MAXSYMLINKS).
  for (int links = 0; links <= 40; ++links) {
    struct stat info {};
    if (::lstat(current.c_str(), &info) != 0) {
      if (errno == ENOENT) return current;  // a new file under that name
      return Errno(path);
    }
    if (!S_ISLNK(info.st_mode)) return current;
    // Sized from st_size, which lstat reports as the length of a link's target, plus one byte; 256
    // bytes when st_size is 0.
    std::string target(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 255) + 1, '\0');
    const ssize_t n = ::readlink(current.c_str(), target.data(), target.size());
    if (n < 0) return Errno(path);
    target.resize(static_cast<std::size_t>(n));
    // An absolute target replaces the path; a relative one is joined to the directory of the link
    // itself, not of the original path.
    current = !target.empty() && target.front() == '/' ? target : DirectoryOf(current) + "/" + target;
  }
  // A chain of 40 links still resolves; a 41st link, or any cycle, ends the loop here with ELOOP.
  return Errno(path, ELOOP);
}

// stat follows links, so a link to a directory gives kDirectory and a dangling link gives
// kMissing; `info` receives the stat data, which WriteWholeFile uses for the mode.
Result<FileKind> KindOf(const std::string& path, struct stat* info) {
  struct stat local {};
  struct stat& st = info ? *info : local;
  if (::stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return FileKind::kMissing;
    return Errno(path);
  }
  if (S_ISREG(st.st_mode)) return FileKind::kRegular;
  if (S_ISDIR(st.st_mode)) return FileKind::kDirectory;
  return FileKind::kOther;
}

// Compares the first 16 bytes with the header, whose terminating NUL is included; a file shorter
// than 16 bytes never matches.
bool LooksLikeSqlite(const std::string& path) {
  static constexpr char kHeader[16] = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f', 'o', 'r', 'm', 'a', 't', ' ', '3', '\0'};
  const auto kind = KindOf(path);
  if (!kind.ok() || kind.value() != FileKind::kRegular) return false;
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  char head[sizeof kHeader] = {};
  const std::size_t n = ReadFullyAt(fd, head, sizeof head, 0);
  ::close(fd);
  return n == sizeof head && std::memcmp(head, kHeader, sizeof head) == 0;
}

// The umask can only be read by setting it, so it is set to 0 and restored at once. Example: umask
// 022 gives 0644.
mode_t NewFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

namespace {

// CheckOutputFile for a path whose links are followed already.
Status CheckTarget(const std::string& path, const std::string& target, FileKind kind) {
  // Checks the resolved target but names the caller's path in each message.
  switch (kind) {
    case FileKind::kDirectory: return Status::Error(Status::Code::kInvalid, path + ": is a directory");
    case FileKind::kOther: return Status::Error(Status::Code::kInvalid, path + ": not a regular file");
    case FileKind::kRegular:
      if (LooksLikeSqlite(target)) {
        return Status::Error(Status::Code::kInvalid, path + ": is a database; it is not written over");
      }
      break;
    case FileKind::kMissing: break;
  }
  return Status::Ok();
}

}  // namespace

Status CheckOutputFile(const std::string& path) {
  auto target = FollowLinks(path);
  if (!target.ok()) return target.status();
  auto kind = KindOf(*target);
  if (!kind.ok()) return kind.status();
  return CheckTarget(path, *target, kind.value());
}

// The stat filled by KindOf supplies the mode a replaced file keeps. On any early return after
// Begin, the Replacement's destructor removes the temporary file.
Status WriteWholeFile(const std::string& path, std::string_view content) {
  auto target = FollowLinks(path);
  if (!target.ok()) return target.status();
  struct stat existing {};
  auto kind = KindOf(*target, &existing);
  if (!kind.ok()) return kind.status();
  if (Status s = CheckTarget(path, *target, kind.value()); !s.ok()) return s;
  auto replacement = Replacement::Begin(*target);
  if (!replacement.ok()) return replacement.status();
  if (Status s = replacement->Write(content); !s.ok()) return s;
  return replacement->Commit(kind.value() == FileKind::kRegular ? existing.st_mode : NewFileMode());
}

Result<Replacement> Replacement::Begin(const std::string& target) {
  // The temporary file sits in the target's directory so that the rename stays on one file system;
  // mkostemp fills in the XXXXXX and writes the chosen name back into temp.
  std::string temp = DirectoryOf(target) + "/." + std::string(BareName(target)) + ".partial-XXXXXX";
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return Errno("Cannot create a file beside " + target);
  return Replacement(target, std::move(temp), fd);
}

Replacement::Replacement(Replacement&& other) noexcept
    : target_(std::move(other.target_)), temp_(std::move(other.temp_)), fd_(other.fd_), committed_(other.committed_) {
  // Setting the source's fd to -1 makes its destructor return at once, so the temporary file is
  // removed at most once.
  other.fd_ = -1;
}

Replacement::~Replacement() {
  if (fd_ < 0) return;
  // Names guards the unlink, so a file another program put under the temporary name is left alone.
  if (!committed_ && Names(temp_, fd_)) ::unlink(temp_.c_str());
  ::close(fd_);
}

Status Replacement::Write(std::string_view bytes) {
  return WriteFully(fd_, bytes.data(), bytes.size()) ? Status::Ok() : Errno(temp_);
}

Status Replacement::Commit(mode_t mode) {
  // 07777 keeps the permission, setuid, setgid and sticky bits and drops the file-type bits of
  // st_mode.
  if (::fchmod(fd_, mode & 07777) != 0) return Errno(temp_);
  // The contents are flushed before the rename so the target name never points at unwritten data.
  if (::fsync(fd_) != 0) return Errno(temp_);
  if (!Names(temp_, fd_)) {
    return Status::Error(Status::Code::kIo, temp_ + ": the file was replaced by another program while it was written");
  }
  if (::rename(temp_.c_str(), target_.c_str()) != 0) return Errno(target_);
  // Once the rename succeeds, the destructor must not unlink; closing here and setting fd_ to -1
  // makes it return early.
  committed_ = true;
  ::close(fd_);
  fd_ = -1;
  SyncDirectory(DirectoryOf(target_));
  return Status::Ok();
}

// Each pass of the loop returns or starts again from the open. O_NOFOLLOW turns a link under the
// name into ELOOP, and O_NONBLOCK keeps a FIFO from blocking the open. clearings counts removals
// and lost races together and gives up after 10.
Result<ClaimedFile> ClaimedFile::Claim(const std::string& path, std::chrono::milliseconds wait) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  const int flags = O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  // Clearing the name of what cannot be a claim is tried a few times, not
  // for ever.
  int clearings = 0;
  auto giveUp = [&path] { return Status::Error(Status::Code::kIo, path + ": cannot be made a plain file"); };
  for (;;) {
    bool created = true;
    // O_EXCL tells whether this call made the file, which decides what a lock failure on a
    // lockless file system means below.
    int fd = ::open(path.c_str(), flags | O_CREAT | O_EXCL, 0600);
    if (fd < 0 && errno == EEXIST) {
      created = false;
      fd = ::open(path.c_str(), flags);
    }
    if (fd < 0) {
      if (errno == EINTR || errno == ENOENT) continue;  // gone again meanwhile
      if (errno == ELOOP) {
        // A link under the name is nobody's claim.
        if (++clearings > 10) return giveUp();
        ::unlink(path.c_str());
        continue;
      }
      return Errno(path);
    }
    struct stat held {};
    if (::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode)) {
      // Not a file that anyone could hold (a FIFO, a socket): out of the way.
      ::close(fd);
      if (++clearings > 10) return giveUp();
      ::unlink(path.c_str());
      continue;
    }
    // An OFD lock belongs to this open file description, so closing other descriptors of the file
    // in this process does not drop it.
    struct flock region {};
    region.l_type = F_WRLCK;
    region.l_whence = SEEK_SET;
    region.l_start = kClaimByte;
    region.l_len = 1;
    if (::fcntl(fd, F_OFD_SETLK, &region) != 0) {
      const int err = errno;
      // EAGAIN or EACCES means another holder has the byte: the descriptor is closed and the open
      // is tried again after kClaimPoll until the deadline.
      if (err == EAGAIN || err == EACCES) {
        ::close(fd);
        if (std::chrono::steady_clock::now() >= deadline) {
          return Status::Error(Status::Code::kBusy, path + " is in use by another compaction in the same folder");
        }
        std::this_thread::sleep_for(kClaimPoll);
        continue;
      }
      // The file system keeps no locks: only a file made here and now is
      // known to be nobody else's.
      if (!created) {
        ::close(fd);
        return Status::Error(Status::Code::kBusy, path + " is left from an earlier compaction or in use by one "
                                                         "running now; remove it when no compaction is running");
      }
    }
    if (!Names(path, fd)) {
      // Locked after its holder had removed it: try the name again.
      ::close(fd);
      if (++clearings > 10) return giveUp();
      continue;
    }
    // Empties whatever an earlier holder left; this is reached only with the lock held or with a
    // file made by this call.
    if (::ftruncate(fd, 0) != 0) {
      const Status failed = Errno(path);
      ::close(fd);
      return failed;
    }
    return ClaimedFile(path, fd);
  }
}

ClaimedFile::ClaimedFile(ClaimedFile&& other) noexcept : path_(std::move(other.path_)), fd_(other.fd_) {
  other.fd_ = -1;
}

// The close ends the claim; the file is unlinked first only while the name still names it, so a
// newer holder's file is kept.
ClaimedFile::~ClaimedFile() {
  if (fd_ < 0) return;
  if (Names(path_, fd_)) ::unlink(path_.c_str());
  ::close(fd_);
}

// A moved-from claim has fd_ -1 and reports false.
bool ClaimedFile::StillNamed() const { return fd_ >= 0 && Names(path_, fd_); }

}  // namespace trackwise::platform
