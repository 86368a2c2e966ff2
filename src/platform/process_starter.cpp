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

Result<pid_t> PosixProcessStarter::Start(const std::string& program, const std::vector<std::string>& args) {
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
  posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3);

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  pid_t pid = 0;
  const int rc = posix_spawn(&pid, program.c_str(), &setup.actions, &setup.attr, argv.data(), environ);
  if (rc != 0) return Status::Error(Status::Code::kIo, std::strerror(rc));
  children_.push_back({pid, std::nullopt});
  return pid;
}

void PosixProcessStarter::Collect() {
  for (Child& child : children_) {
    if (child.ended) continue;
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
