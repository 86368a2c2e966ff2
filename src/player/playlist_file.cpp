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
  if (slash != std::string::npos && slash > 0) {
    if (Status made = MakeDirectories(path.substr(0, slash)); !made.ok()) return made;
  }
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) return Failed("Cannot remove", path, errno);
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return Failed("Cannot create", path, errno);
  std::size_t done = 0;
  while (done < content.size()) {
    const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int err = n < 0 ? errno : EIO;
      ::close(fd);
      return Failed("Cannot write", path, err);
    }
    done += static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0) return Failed("Cannot write", path, errno);
  return Status::Ok();
}

}  // namespace trackwise::player
