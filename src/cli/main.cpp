// trackwise-cli: the catalogue from the command line.
#include <iostream>
#include <string>
#include <vector>

#include "cli/command.h"

int main(int argc, char* argv[]) {
  std::ios::sync_with_stdio(false);
  const std::vector<std::string> args(argv + 1, argv + argc);
  return trackwise::cli::RunCli(args, std::cout, std::cerr);
}
