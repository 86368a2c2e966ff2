// One subcommand of trackwise-cli: a name, a one-line description and the
// work itself, which writes to the given streams and returns the exit status.
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace trackwise::cli {

class Command {
 public:
  virtual ~Command() = default;
  virtual std::string name() const = 0;
  virtual std::string usage() const = 0;        // e.g. "new FILE"
  virtual std::string description() const = 0;
  virtual int Execute(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) = 0;
};

// Every subcommand, in the order the help lists them.
std::vector<std::unique_ptr<Command>> AllCommands();

// Runs trackwise-cli with its arguments (without the program name).
int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace trackwise::cli
