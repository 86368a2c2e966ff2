// Starting the external player: a program and its arguments, each argument
// handed over as its own exact bytes (never through a shell), without
// waiting for the program to end.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "common/status.h"

namespace trackwise::platform {

class ProcessStarter {
 public:
  // How a started program ended.
  struct Ended {
    bool signalled = false;
    int code = 0;  // exit status, or the signal number
  };

  virtual ~ProcessStarter() = default;
  // Starts `program` with `args` and returns its process ID at once. Fails
  // when the program cannot be run at all (missing, not executable, not a
  // program).
  virtual Result<pid_t> Start(const std::string& program, const std::vector<std::string>& args) = 0;
  // How the program ended, or nothing while it runs (or is unknown).
  virtual std::optional<Ended> Poll(pid_t pid) = 0;
  // A descriptor that becomes readable when the started program `pid` ends
  // (the caller closes it), or -1 when there is none: then Poll now and then.
  virtual int WatchEnd(pid_t) { return -1; }
  // Sends `signal` to the process group of the started program `pid`, while
  // it runs; never to a process that was not started here or has ended.
  virtual bool Signal(pid_t pid, int signal) = 0;
};

// Starts programs with posix_spawn in a session of their own, with standard
// input from /dev/null and no descriptor of this program left open in them.
// Children that have ended are collected by Poll and by later starts.
class PosixProcessStarter : public ProcessStarter {
 public:
  ~PosixProcessStarter() override;
  Result<pid_t> Start(const std::string& program, const std::vector<std::string>& args) override;
  std::optional<Ended> Poll(pid_t pid) override;
  int WatchEnd(pid_t pid) override;
  bool Signal(pid_t pid, int signal) override;

 private:
  void Collect();
  struct Child {
    pid_t pid;
    std::optional<Ended> ended;
  };
  std::vector<Child> children_;
};

}  // namespace trackwise::platform
