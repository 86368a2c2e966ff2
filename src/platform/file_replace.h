// Files written so that they are either their old selves or wholly new, and
// looked at before they are opened: a path may name a link, a directory, a
// FIFO or a device, and opening a FIFO blocks.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <chrono>
#include <string>
#include <string_view>

#include "common/status.h"

namespace trackwise::platform {

// The directory part of a path ("." for a bare name, "/" for the root).
std::string DirectoryOf(const std::string& path);

// The path that `path` names once symbolic links are followed, so that a
// file written there replaces the link's target and keeps the link. The last
// link may point at a name that does not exist yet. A loop of links fails.
Result<std::string> FollowLinks(const std::string& path);

// What a path is (links followed), found without opening it.
enum class FileKind { kMissing, kRegular, kDirectory, kOther };
Result<FileKind> KindOf(const std::string& path, struct stat* info = nullptr);

// Whether a regular file begins as an SQLite database does. The file is
// opened without blocking and only read.
bool LooksLikeSqlite(const std::string& path);

// The default mode of a new file: 0666 without the process's umask.
mode_t NewFileMode();

// Writes `content` to the file `path` names (a link's target, keeping the
// link) through a Replacement: the file is its old self or wholly new.
// Refuses a directory, anything but a regular file (a FIFO would block),
// and any SQLite database, which a text output never replaces. A new file
// gets NewFileMode(), a replaced one keeps its mode.
Status WriteWholeFile(const std::string& path, std::string_view content);
// The checks of WriteWholeFile alone, for a command that wants to say at
// once, before its work, that its output cannot be written.
Status CheckOutputFile(const std::string& path);

// A new file under a temporary name beside `target`, which is put in place
// of `target` by Commit. Dropped without a commit, the temporary file is
// removed. `target` must have its links followed already (FollowLinks).
class Replacement {
 public:
  static Result<Replacement> Begin(const std::string& target);
  ~Replacement();
  Replacement(Replacement&& other) noexcept;
  Replacement& operator=(Replacement&&) = delete;
  Replacement(const Replacement&) = delete;
  Replacement& operator=(const Replacement&) = delete;

  const std::string& temp() const { return temp_; }
  Status Write(std::string_view bytes);
  // Gives the new file `mode`, flushes it to disk, checks that the temporary
  // name still names it, renames it over the target and flushes the
  // directory.
  Status Commit(mode_t mode);

 private:
  Replacement(std::string target, std::string temp, int fd)
      : target_(std::move(target)), temp_(std::move(temp)), fd_(fd) {}
  std::string target_, temp_;
  int fd_ = -1;
  bool committed_ = false;
};

// A scratch file under a fixed name that one process at a time may use. The
// claim is an exclusive lock on the file's own open file description, taken
// on a byte SQLite never locks; the holder checks that the name still names
// the file it locked. Whatever a file under the name held before (a run that
// was killed) is cleared, since nobody holds it.
class ClaimedFile {
 public:
  // Waits up to `wait` while another holder has the name (kBusy after that).
  static Result<ClaimedFile> Claim(const std::string& path, std::chrono::milliseconds wait);
  ~ClaimedFile();  // removes the file, when the name still names it, and lets it go
  ClaimedFile(ClaimedFile&& other) noexcept;
  ClaimedFile& operator=(ClaimedFile&&) = delete;
  ClaimedFile(const ClaimedFile&) = delete;
  ClaimedFile& operator=(const ClaimedFile&) = delete;

  const std::string& path() const { return path_; }
  // Whether the name still names the file this claim holds.
  bool StillNamed() const;

 private:
  ClaimedFile(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}
  std::string path_;
  int fd_ = -1;
};

}  // namespace trackwise::platform
