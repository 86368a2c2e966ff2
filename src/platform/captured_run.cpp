/*
 * Starts the program with posix_spawn, with its standard output and error going into two pipes.
 * Both pipes are read through poll until each closes, the deadline passes or the output exceeds
 * maxOut. Standard error keeps only its first kMaxErr bytes. A child that has not finished is
 * killed, and every child is reaped by a wait bounded by the same deadline.
 */
#include "platform/captured_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

extern char** environ;

namespace trackwise::platform {

namespace {

constexpr std::size_t kMaxErr = 64 * 1024;

struct Pipe {
  int read = -1, write = -1;
  ~Pipe() {
    if (read >= 0) ::close(read);
    if (write >= 0) ::close(write);
  }
};

}  // namespace

Result<CapturedRun> RunCaptured(const std::string& program, const std::vector<std::string>& args,
                                std::chrono::milliseconds timeout, std::size_t maxOut) {
  Pipe out, err;
  int fds[2];
  // Close-on-exec keeps every pipe end out of the child; the dup2 actions give it open copies on
  // descriptors 1 and 2.
  if (::pipe2(fds, O_CLOEXEC) != 0) return Status::Error(Status::Code::kIo, std::strerror(errno));
  out.read = fds[0], out.write = fds[1];
  if (::pipe2(fds, O_CLOEXEC) != 0) return Status::Error(Status::Code::kIo, std::strerror(errno));
  err.read = fds[0], err.write = fds[1];

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out.write, 1);
  posix_spawn_file_actions_adddup2(&actions, err.write, 2);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  // The child starts with no blocked signals and SIGPIPE at its default action.
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (spawned != 0) return Status::Error(Status::Code::kIo, "cannot run " + program + ": " + std::strerror(spawned));
  ::close(out.write);
  ::close(err.write);
  // Closing the write ends here lets each pipe report end of file once the child closes its copy;
  // -1 stops the Pipe destructor closing them again.
  out.write = err.write = -1;

  CapturedRun run;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  bool outOpen = true, errOpen = true;
  char buffer[65536];
  while ((outOpen || errOpen) && !run.timedOut && !run.tooLong) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      run.timedOut = true;
      break;
    }
    // Poll ignores a negative descriptor, so a closed stream stops being watched.
    pollfd watched[2] = {{outOpen ? out.read : -1, POLLIN, 0}, {errOpen ? err.read : -1, POLLIN, 0}};
    const int ready = ::poll(watched, 2, static_cast<int>(left.count()));
    // An interrupted poll goes round again; any other failure ends reading, and the child is
    // killed below.
    if (ready < 0 && errno != EINTR) break;
    for (int i = 0; i < 2 && ready > 0; ++i) {
      if (!(watched[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      const ssize_t got = ::read(watched[i].fd, buffer, sizeof buffer);
      if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (got <= 0) {
        (i == 0 ? outOpen : errOpen) = false;
        continue;
      }
      if (i == 0) {
        run.out.append(buffer, static_cast<std::size_t>(got));
        // The output can pass maxOut by up to one buffer before reading stops.
        if (run.out.size() > maxOut) run.tooLong = true;
      } else if (run.err.size() < kMaxErr) {
        run.err.append(buffer, std::min(static_cast<std::size_t>(got), kMaxErr - run.err.size()));
      }
    }
  }
  if (run.timedOut || run.tooLong || outOpen || errOpen) ::kill(pid, SIGKILL);
  // A program that closed its output may still not end: it gets the rest of
  // its time, then the kill.
  int status = 0;
  // Polls every 2 ms so the wait cannot outlast the deadline; once past it, the child is killed
  // and reaped.
  for (;;) {
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid || (done < 0 && errno != EINTR)) break;
    if (std::chrono::steady_clock::now() >= deadline) {
      run.timedOut = true;
      ::kill(pid, SIGKILL);
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      break;
    }
    ::usleep(2000);
  }
  run.signalled = WIFSIGNALED(status);
  // Example: exit(3) gives code 3, not signalled; SIGKILL gives code 9, signalled.
  run.code = run.signalled ? WTERMSIG(status) : WEXITSTATUS(status);
  return run;
}

}  // namespace trackwise::platform
