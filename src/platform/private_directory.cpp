/*
 * Checks that a directory belongs to this user, is not a link, and is as closed to others as
 * asked. It also finds or makes the program's private directory. Both CheckOwnDirectory forms
 * gather a stat and share one ownership test. PrivateDirectory tries $XDG_RUNTIME_DIR first and
 * falls back to a per-user directory under $TMPDIR or /tmp.
 */
#include "platform/private_directory.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace trackwise::platform {

namespace {

// What `info` says of the directory `dir`; with `close`, a directory of this
// user that is too open is closed instead of refused.
Status CheckOwnership(const struct stat& info, const std::string& dir, Openness openness, bool close) {
  if (!S_ISDIR(info.st_mode) || info.st_uid != ::getuid()) {
    return Status::Error(Status::Code::kReadOnly, dir + ": not a directory of this user");
  }
  // kClosed refuses any group or other bit (077), while kNoWrites refuses only their write bits
  // (022). For example, mode 0755 passes kNoWrites but fails kClosed.
  const mode_t forbidden = openness == Openness::kClosed ? 077 : 022;
  // The chmod to 0700 is tried only when close is set and a forbidden bit is present. A failed
  // chmod still refuses.
  if ((info.st_mode & forbidden) != 0 && !(close && ::chmod(dir.c_str(), 0700) == 0)) {
    return Status::Error(Status::Code::kReadOnly, dir + (openness == Openness::kClosed
                                                             ? ": open to other users"
                                                             : ": other users may write in it"));
  }
  return Status::Ok();
}

}  // namespace

Status CheckOwnDirectory(const std::string& dir, Openness openness, bool close) {
  struct stat info {};
  // lstat, not stat, so a link to a directory is seen as a link and refused by the S_ISDIR test.
  if (::lstat(dir.c_str(), &info) != 0) return Status::Error(Status::Code::kIo, dir + ": " + std::strerror(errno));
  return CheckOwnership(info, dir, openness, close);
}

Status CheckOwnDirectory(int fd, const std::string& dir, Openness openness) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return Status::Error(Status::Code::kIo, dir + ": " + std::strerror(errno));
  return CheckOwnership(info, dir, openness, false);
}

Result<std::string> PrivateDirectory() {
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR");
      runtime && runtime[0] == '/' && CheckOwnDirectory(runtime, Openness::kClosed).ok()) {
    return std::string(runtime);
  }
  const char* tmp = std::getenv("TMPDIR");
  // TMPDIR counts only when absolute. Trailing slashes are then stripped, keeping a lone "/", so
  // "/tmp/" yields "/tmp/trackwise-1000" for UID 1000.
  std::string own = tmp && tmp[0] == '/' ? std::string(tmp) : std::string("/tmp");
  while (own.size() > 1 && own.back() == '/') own.pop_back();
  own += "/trackwise-" + std::to_string(::getuid());
  // EEXIST is accepted here: the existing entry is left to the check below, which refuses it
  // unless it is a directory of this user.
  if (::mkdir(own.c_str(), 0700) != 0 && errno != EEXIST) {
    return Status::Error(Status::Code::kIo, own + ": " + std::strerror(errno));
  }
  // Ours but opened up (by hand, or an old umask): closed again.
  if (Status checked = CheckOwnDirectory(own, Openness::kClosed, true); !checked.ok()) return checked;
  return own;
}

}  // namespace trackwise::platform
