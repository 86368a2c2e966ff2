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

std::int16_t Fail(int err, Dialogs& dialogs) {
  dialogs.ShowMessage(std::strerror(err), MsgButtons::kOk, MsgIcon::kExclamation);
  return 0;
}

std::int16_t NameLength(std::string_view name) { return static_cast<std::int16_t>(Utf8Length(name)); }

}  // namespace

std::int16_t FileExists(const std::string& path, Dialogs& dialogs) {
  const std::string_view name = BareName(path);
  if (name.empty() || name.front() == '.') return 0;

  if (!HasWildcards(name)) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return IsAbsence(errno) ? 0 : Fail(errno, dialogs);
    return S_ISREG(info.st_mode) ? NameLength(name) : 0;
  }

  const std::string dir = name.size() == path.size() ? "." : path.substr(0, path.size() - name.size());
  std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(dir.c_str()), ::closedir);
  if (!listing) return IsAbsence(errno) ? 0 : Fail(errno, dialogs);
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(listing.get());
    if (entry == nullptr) return errno == 0 ? 0 : Fail(errno, dialogs);
    const std::string_view candidate = entry->d_name;
    if (candidate.front() == '.' || !WildcardMatch(name, candidate)) continue;
    struct stat info {};
    const std::string full = (dir == "." && name.size() == path.size() ? "" : dir) + std::string(candidate);
    if (::stat(full.c_str(), &info) == 0 && S_ISREG(info.st_mode)) return NameLength(candidate);
  }
}

}  // namespace trackwise::platform
