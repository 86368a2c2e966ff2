// trackwise-cli: the catalogue from the command line.
#include <iostream>
#include <string>
#include <vector>

#include "cli/command.h"
#include "platform/posix_file.h"

int main(int argc, char* argv[]) {
  // A closed standard stream gets /dev/null before anything is opened: a
  // catalogue opened on descriptor 1 would take the output.
  if (!trackwise::platform::EnsureStandardDescriptors()) return 1;
  std::ios::sync_with_stdio(false);
  const std::vector<std::string> args(argv + 1, argv + argc);
  return trackwise::cli::RunCli(args, std::cout, std::cerr);
}
