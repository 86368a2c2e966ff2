#include "player/playlist_file.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/private_directory.h"
#include "platform/posix_file.h"

namespace trackwise::player {

namespace {

std::string HomeDirectory() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir) return entry->pw_dir;
  return "/tmp";
}

Status Failed(const std::string& what, const std::string& path, int err) {
  return Status::Error(Status::Code::kIo, what + " " + path + ": " + std::strerror(err));
}

// Makes every missing directory of `dir`, new ones readable by the user only.
Status MakeDirectories(const std::string& dir) {
  for (std::string::size_type slash = dir.find('/', 1);; slash = dir.find('/', slash + 1)) {
    const std::string part = dir.substr(0, slash);
    if (!part.empty() && ::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
      return Failed("Cannot make the directory", part, errno);
    }
    if (slash == std::string::npos) return Status::Ok();
  }
}

}  // namespace

std::string TempPlaylistPath() {
  const char* cache = std::getenv("XDG_CACHE_HOME");
  const std::string base = cache && cache[0] == '/' ? std::string(cache) : HomeDirectory() + "/.cache";
  return base + "/Trackwise/" + kTempPlaylistName;
}

std::string WritePlaylist(const PlayQueue& queue) {
  std::string content;
  for (const std::string& path : queue.entries()) content += path + "\r\n";
  return content;
}

std::string RandomizePlaylist(const PlayQueue& queue, std::uint64_t seed) {
  if (seed == 0) seed = static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
  std::mt19937_64 generator(seed);
  // Draw one of the n entries left, write it, and fill its place with the
  // last one: every entry is written exactly once.
  std::vector<const std::string*> left;
  for (const std::string& path : queue.entries()) left.push_back(&path);
  std::string content;
  for (std::size_t n = left.size(); n > 0; --n) {
    const std::size_t k = std::uniform_int_distribution<std::size_t>(0, n - 1)(generator);
    content += *left[k] + "\r\n";
    left[k] = left[n - 1];
  }
  return content;
}

Status WriteTempPlaylist(const std::string& path, const std::string& content) {
  const std::string::size_type slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (slash != std::string::npos && slash > 0) {
    if (Status made = MakeDirectories(dir); !made.ok()) return made;
  }
  // The player is pointed at this file: its directory must be this user's
  // own, where nobody else can put another file in its place. It is held
  // open, so what was checked is where the file is made.
  const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dirFd < 0) {
    if (errno == ENOTDIR || errno == ELOOP) {
      return Status::Error(Status::Code::kReadOnly, dir + ": not a directory of this user");
    }
    return Failed("Cannot open the directory", dir, errno);
  }
  if (Status checked = platform::CheckOwnDirectory(dirFd, dir, platform::Openness::kNoWrites); !checked.ok()) {
    ::close(dirFd);
    return checked;
  }
  const auto fail = [&](const char* what, int err) {
    ::close(dirFd);
    return Failed(what, path, err);
  };
  if (::unlinkat(dirFd, name.c_str(), 0) != 0 && errno != ENOENT) return fail("Cannot remove", errno);
  const int fd = ::openat(dirFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return fail("Cannot create", errno);
  if (!platform::WriteFully(fd, content.data(), content.size())) {
    const int err = errno;
    ::close(fd);
    return fail("Cannot write", err);
  }
  if (::close(fd) != 0) return fail("Cannot write", errno);
  ::close(dirFd);
  return Status::Ok();
}

Result<std::string> WriteTempPlaylist(const std::string& content) {
  const std::string usual = TempPlaylistPath();
  Status written = WriteTempPlaylist(usual, content);
  if (written.ok()) return usual;
  if (written.code() != Status::Code::kReadOnly) return written;
  // The cache directory is not ours alone: the list goes where only this
  // user can reach.
  const Result<std::string> own = platform::PrivateDirectory();
  if (!own.ok()) {
    return Status::Error(Status::Code::kIo, "Cannot write the playlist: " + written.message() + "; " +
                                                own.status().message());
  }
  const std::string fallback = own.value() + "/Trackwise/" + kTempPlaylistName;
  if (Status second = WriteTempPlaylist(fallback, content); !second.ok()) {
    return Status::Error(Status::Code::kIo, "Cannot write the playlist: " + written.message() + "; " +
                                                second.message());
  }
  return fallback;
}

}  // namespace trackwise::player
