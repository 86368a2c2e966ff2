/*
 * Reports whether a path names a regular file. A plain name is checked with stat. A wildcard name
 * is looked up by scanning its directory for the first visible match that stats as a regular file.
 * Missing paths count as absence; any other failure becomes a kIo error carrying the system's
 * reason.
 */
#include "platform/file_exists.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "common/text.h"
#include "common/wildcard.h"

namespace trackwise::platform {

namespace {

// "Not there" is an answer; anything else is a failed search.
bool IsAbsence(int err) { return err == ENOENT || err == ENOTDIR; }

Status Fail(int err) { return Status::Error(Status::Code::kIo, std::strerror(err)); }

std::int16_t NameLength(std::string_view name) { return static_cast<std::int16_t>(Utf8Length(name)); }

}  // namespace

Result<std::int16_t> FileExists(const std::string& path) {
  const std::string_view name = BareName(path);
  // An empty name, or one that starts with a dot, never matches, and the disk is not touched.
  if (name.empty() || name.front() == '.') return std::int16_t{0};

  if (!HasWildcards(name)) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
      if (IsAbsence(errno)) return std::int16_t{0};
      return Fail(errno);
    }
    return S_ISREG(info.st_mode) ? NameLength(name) : std::int16_t{0};
  }

  const std::string dir = name.size() == path.size() ? "." : path.substr(0, path.size() - name.size());
  std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(dir.c_str()), ::closedir);
  if (!listing) {
    if (IsAbsence(errno)) return std::int16_t{0};
    return Fail(errno);
  }
  for (;;) {
    // errno is cleared first because readdir returns null both at the end and on an error.
    errno = 0;
    const dirent* entry = ::readdir(listing.get());
    if (entry == nullptr) {
      if (errno == 0) return std::int16_t{0};
      return Fail(errno);
    }
    const std::string_view candidate = entry->d_name;
    if (candidate.front() == '.' || !WildcardMatch(name, candidate)) continue;
    struct stat info {};
    // A bare pattern's match is statted by its name alone; otherwise the directory prefix is
    // joined on. A match that fails stat is skipped.
    const std::string full = (dir == "." && name.size() == path.size() ? "" : dir) + std::string(candidate);
    if (::stat(full.c_str(), &info) == 0 && S_ISREG(info.st_mode)) return NameLength(candidate);
  }
}

std::int16_t FileExists(const std::string& path, Dialogs& dialogs) {
  const Result<std::int16_t> found = FileExists(path);
  if (found.ok()) return found.value();
  dialogs.ShowMessage(found.status().message(), MsgButtons::kOk, MsgIcon::kExclamation);
  return 0;
}

}  // namespace trackwise::platform
