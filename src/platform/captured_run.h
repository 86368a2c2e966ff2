// Running a helper program to its end with what it writes captured: for
// work on untrusted input done by a library that may crash or loop on it,
// away from this process and bounded in time and output.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "common/status.h"

namespace trackwise::platform {

struct CapturedRun {
  bool timedOut = false;   // killed after the time allowed
  bool tooLong = false;    // killed after writing more than allowed
  bool signalled = false;  // ended by a signal (a crash, or our kill)
  int code = 0;            // exit status, or the signal number
  std::string out;         // what it wrote to standard output
  std::string err;         // the start of what it wrote to standard error
};

// Runs `program` with `args` (each handed over as its exact bytes, never
// through a shell), standard input from /dev/null, and waits for it to end
// or for `timeout`, reading what it writes; a program past the time or past
// `maxOut` bytes of output is killed. Fails only when it cannot be started.
Result<CapturedRun> RunCaptured(const std::string& program, const std::vector<std::string>& args,
                                std::chrono::milliseconds timeout, std::size_t maxOut);

}  // namespace trackwise::platform
