// trackwise-cli run through its entry, with what it writes captured.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "cli/command.h"

namespace trackwise::test {

struct CliRun {
  int status;
  std::string out, err;
};

inline CliRun Cli(std::vector<std::string> args) {
  std::ostringstream out, err;
  const int status = cli::RunCli(args, out, err);
  return {status, out.str(), err.str()};
}

}  // namespace trackwise::test
