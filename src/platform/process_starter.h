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

// What tells a running process from any later one with its ID: its start
// time (in clock ticks since boot) and its first argument, as
// "TICKS ARGV0"; nothing when there is no such process.
std::optional<std::string> IdentifyProcess(pid_t pid);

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
  // program). What it writes to standard error goes to the file
  // `errorFile` (made anew) when one is named, else where ours goes.
  virtual Result<pid_t> Start(const std::string& program, const std::vector<std::string>& args,
                              const std::string& errorFile = {}) = 0;
  // Takes on a program a former run of ours started: `pid`, which must still
  // be `identity` (see IdentifyProcess). From then on it is polled, watched
  // and signalled as a started one; how it ends is not known (Poll says a
  // clean end). False when it is gone, or another process has its ID.
  virtual bool Adopt(pid_t, const std::string& /*identity*/) { return false; }
  // The identity of the running program `pid` (see IdentifyProcess), to be
  // handed to Adopt by a later run.
  virtual std::optional<std::string> Identity(pid_t pid);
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
  Result<pid_t> Start(const std::string& program, const std::vector<std::string>& args,
                      const std::string& errorFile = {}) override;
  bool Adopt(pid_t pid, const std::string& identity) override;
  std::optional<Ended> Poll(pid_t pid) override;
  int WatchEnd(pid_t pid) override;
  bool Signal(pid_t pid, int signal) override;

 private:
  void Collect();
  struct Child {
    pid_t pid;
    std::optional<Ended> ended;
    std::string adopted;  // the identity of a program not started here
  };
  std::vector<Child> children_;
};

}  // namespace trackwise::platform
