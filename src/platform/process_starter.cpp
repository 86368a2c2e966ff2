#include "platform/process_starter.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace trackwise::platform {

namespace {

// posix_spawn attributes and file actions, released on every path.
struct SpawnSetup {
  posix_spawnattr_t attr;
  posix_spawn_file_actions_t actions;
  SpawnSetup() {
    posix_spawnattr_init(&attr);
    posix_spawn_file_actions_init(&actions);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
  }
};

}  // namespace

PosixProcessStarter::~PosixProcessStarter() { Collect(); }

std::optional<std::string> IdentifyProcess(pid_t pid) {
  if (pid <= 0) return std::nullopt;
  const std::string proc = "/proc/" + std::to_string(pid);
  auto read = [](const std::string& path) -> std::optional<std::string> {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    char buffer[4096];
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    if (got <= 0) return std::nullopt;
    return std::string(buffer, static_cast<std::size_t>(got));
  };
  const auto stat = read(proc + "/stat");
  const auto cmdline = read(proc + "/cmdline");
  if (!stat || !cmdline) return std::nullopt;
  // "pid (name) state ppid ...": the start time is the 22nd field, the 20th
  // after the name (which may hold blanks and parentheses).
  const std::size_t close = stat->rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::size_t at = close + 2;
  for (int field = 3; field < 22 && at < stat->size(); ++field) {
    at = stat->find(' ', at);
    if (at == std::string::npos) return std::nullopt;
    ++at;
  }
  const std::string ticks = stat->substr(at, stat->find(' ', at) - at);
  // A process that has ended but is not yet collected is no longer its
  // program (state Z, no command line).
  const std::string argv0 = cmdline->substr(0, cmdline->find('\0'));
  if (ticks.empty() || argv0.empty()) return std::nullopt;
  return ticks + " " + argv0;
}

Result<pid_t> PosixProcessStarter::Start(const std::string& program, const std::vector<std::string>& args,
                                         const std::string& errorFile) {
  Collect();
  SpawnSetup setup;
  // Its own session: the player outlives this program and ignores signals
  // sent to this program's terminal. Default signal handling and mask.
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&setup.attr, &none);
  posix_spawnattr_setsigdefault(&setup.attr, &all);
  posix_spawnattr_setflags(&setup.attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  posix_spawn_file_actions_addopen(&setup.actions, 0, "/dev/null", O_RDONLY, 0);
  if (!errorFile.empty()) {
    posix_spawn_file_actions_addopen(&setup.actions, 2, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW,
                                     0600);
  }
  posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3);

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  pid_t pid = 0;
  const int rc = posix_spawn(&pid, program.c_str(), &setup.actions, &setup.attr, argv.data(), environ);
  if (rc != 0) return Status::Error(Status::Code::kIo, std::strerror(rc));
  children_.push_back({pid, std::nullopt, {}});
  return pid;
}

std::optional<std::string> ProcessStarter::Identity(pid_t pid) {
  return IdentifyProcess(pid);
}

bool PosixProcessStarter::Adopt(pid_t pid, const std::string& identity) {
  Collect();
  if (identity.empty() || IdentifyProcess(pid) != identity) return false;
  children_.push_back({pid, std::nullopt, identity});
  return true;
}

void PosixProcessStarter::Collect() {
  for (Child& child : children_) {
    if (child.ended) continue;
    if (!child.adopted.empty()) {
      // Not ours to wait for: gone, or its ID taken by another process.
      if (IdentifyProcess(child.pid) != child.adopted) child.ended = Ended{};
      continue;
    }
    int status = 0;
    const pid_t done = ::waitpid(child.pid, &status, WNOHANG);
    if (done == child.pid) {
      child.ended = WIFSIGNALED(status) ? Ended{true, WTERMSIG(status)} : Ended{false, WEXITSTATUS(status)};
    } else if (done < 0 && errno == ECHILD) {
      child.ended = Ended{};  // collected elsewhere; how it ended is unknown
    }
  }
  // Keep only the most recent ended children, for Poll.
  while (children_.size() > 16 && children_.front().ended) children_.erase(children_.begin());
}

std::optional<ProcessStarter::Ended> PosixProcessStarter::Poll(pid_t pid) {
  Collect();
  for (const Child& child : children_) {
    if (child.pid == pid) return child.ended;
  }
  return std::nullopt;
}

int PosixProcessStarter::WatchEnd(pid_t pid) {
  Collect();
  for (const Child& child : children_) {
    if (child.pid == pid && !child.ended) {
      return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    }
  }
  return -1;
}

bool PosixProcessStarter::Signal(pid_t pid, int signal) {
  // Not yet collected, so the ID is still this child's and no other's.
  Collect();
  for (const Child& child : children_) {
    if (child.pid != pid || child.ended) continue;
    // The child leads its own session and group: the group holds what it
    // started too (a script's player).
    return ::kill(-pid, signal) == 0 || ::kill(pid, signal) == 0;
  }
  return false;
}

}  // namespace trackwise::platform
