// One subcommand of trackwise-cli: a name, a one-line description and the
// work itself, which writes to the given streams and returns the exit status.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace trackwise::cli {

// The exit status of a command line that cannot be used (an unknown command
// or option, a missing argument), as is usual.
inline constexpr int kUsageError = 2;

// A command line with its options read (those the command's usage line
// names): the plain words in order, and the options given. "--" ends the
// options: every word after it is plain, even one that begins with "-".
struct Arguments {
  std::vector<std::string> plain;
  std::map<std::string, std::string> values;  // options with a value ("--limit N"); the last one given
  std::set<std::string> flags;                // options without ("--random")
  std::map<std::string, std::vector<std::string>> lists;  // every value of each option, in order

  bool Has(const std::string& option) const { return flags.count(option) > 0 || values.count(option) > 0; }
  std::optional<std::string> Value(const std::string& option) const {
    const auto found = values.find(option);
    return found == values.end() ? std::nullopt : std::optional<std::string>(found->second);
  }
};

class Command {
 public:
  virtual ~Command() = default;
  virtual std::string name() const = 0;
  virtual std::string usage() const = 0;        // e.g. "new FILE"
  virtual std::string description() const = 0;
  virtual int Execute(const Arguments& args, std::ostream& out, std::ostream& err) = 0;

  // Says what is wrong (when `why` is given) and how the command is used,
  // on `err`; returns kUsageError.
  int UsageError(std::ostream& err, const std::string& why = {}) const;
};

// What a usage error says of a FOLDERKEY argument that is no folder key.
std::string NotAFolderKey(const std::string& text);

// The version printed by --version.
std::string VersionText();

// Every subcommand, in the order the help lists them.
std::vector<std::unique_ptr<Command>> AllCommands();

// Runs trackwise-cli with its arguments (without the program name).
int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace trackwise::cli
