// One subcommand of trackwise-cli: a name, a one-line description and the
// work itself, which writes to the given streams and returns the exit status.
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace trackwise::cli {

// The exit status of a command line that cannot be used (an unknown command
// or option, a missing argument), as is usual.
inline constexpr int kUsageError = 2;

class Command {
 public:
  virtual ~Command() = default;
  virtual std::string name() const = 0;
  virtual std::string usage() const = 0;        // e.g. "new FILE"
  virtual std::string description() const = 0;
  virtual int Execute(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) = 0;

 protected:
  // Says what is wrong (when `why` is given) and how the command is used,
  // on `err`; returns kUsageError.
  int UsageError(std::ostream& err, const std::string& why = {}) const;
};

// The version printed by --version.
std::string VersionText();

// Every subcommand, in the order the help lists them.
std::vector<std::unique_ptr<Command>> AllCommands();

// Runs trackwise-cli with its arguments (without the program name).
int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace trackwise::cli
