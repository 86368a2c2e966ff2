/*
 * Runs trackwise-cli's command line. RunCli first answers help and version requests, then looks up
 * the subcommand by name in AllCommands. It reads the remaining words against the options that the
 * command's usage line names (OptionsOf) and passes the resulting Arguments to the command's
 * Execute. AllCommands builds a fresh set of commands on each call, and its order is the order in
 * which the help lists them.
 */
#include "cli/command.h"

#include <algorithm>
#include <cctype>

#include "common/text.h"
#include "common/version.h"

namespace trackwise::cli {

std::unique_ptr<Command> MakeNewCommand();
std::unique_ptr<Command> MakeTreeCommand();
std::unique_ptr<Command> MakeInfoCommand();
std::unique_ptr<Command> MakeImportCommand();
std::unique_ptr<Command> MakePlaylistCommand();
std::unique_ptr<Command> MakeCompactCommand();
std::unique_ptr<Command> MakeRescanCommand();
std::unique_ptr<Command> MakeFindCommand();
std::unique_ptr<Command> MakeConvertCommand();
std::unique_ptr<Command> MakeRelocateCommand();

// Each call makes new instances. PrintHelp and RunCli each call it once.
std::vector<std::unique_ptr<Command>> AllCommands() {
  std::vector<std::unique_ptr<Command>> commands;
  commands.push_back(MakeNewCommand());
  commands.push_back(MakeTreeCommand());
  commands.push_back(MakeInfoCommand());
  commands.push_back(MakeImportCommand());
  commands.push_back(MakePlaylistCommand());
  commands.push_back(MakeCompactCommand());
  commands.push_back(MakeRescanCommand());
  commands.push_back(MakeFindCommand());
  commands.push_back(MakeConvertCommand());
  commands.push_back(MakeRelocateCommand());
  return commands;
}

namespace {

// Written to `out` when help is asked for, and to `err` when the command line cannot be used.
void PrintHelp(std::ostream& out) {
  out << "Usage: trackwise-cli COMMAND [ARGUMENTS]\n"
         "       trackwise-cli --help | --version\n"
         "       trackwise-cli COMMAND --help\n\nCommands:\n";
  for (const auto& command : AllCommands()) {
    out << "  " << command->usage() << "\n      " << command->description() << "\n";
  }
}

void PrintCommandHelp(const Command& command, std::ostream& out) {
  out << "Usage: trackwise-cli " << command.usage() << "\n\n" << command.description() << "\n";
}

struct Option {
  std::string name;
  bool takesValue;
};

// The options a command knows, read from its usage line: "--limit N" takes a
// value, "--random" does not.
std::vector<Option> OptionsOf(const Command& command) {
  std::vector<std::string> words;
  std::string word;
  // The appended space flushes the last word. Brackets and bars also split words, so "[--limit N]"
  // gives the words "--limit" and "N".
  for (const char c : command.usage() + " ") {
    if (c == ' ' || c == '[' || c == ']' || c == '|') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  std::vector<Option> options;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (words[i].rfind("--", 0) != 0) continue;
    // An option takes a value when the next word starts with an upper-case letter and is not
    // itself an option. "--limit N" takes a value; in "[--subdirs] [--extended]" the word after
    // "--subdirs" begins with "-", so "--subdirs" is a flag.
    const bool value = i + 1 < words.size() && words[i + 1].rfind("-", 0) != 0 &&
                       std::isupper(static_cast<unsigned char>(words[i + 1][0]));
    options.push_back({words[i], value});
  }
  return options;
}

}  // namespace

// With an empty `why`, only the usage lines are written. The result is always kUsageError (2).
int Command::UsageError(std::ostream& err, const std::string& why) const {
  if (!why.empty()) err << "trackwise-cli " << name() << ": " << why << "\n";
  err << "Usage: trackwise-cli " << usage() << "\nTry 'trackwise-cli " << name() << " --help'.\n";
  return kUsageError;
}

std::string NotAFolderKey(const std::string& text) {
  return "\"" + EscapeControls(text) + "\" is not a folder key: a key is written as 'tree' prints it (\"C 3\", "
         "\"A 7\", \"AL 12\", \"AL 12/C 3\")";
}

std::string VersionText() { return std::string("trackwise-cli ") + kVersionText + "\n"; }

// The return value is the exit status. With no arguments, the help goes to `err` and the result is
// a usage error.
int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.empty()) {
    PrintHelp(err);
    return kUsageError;
  }
  if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    PrintHelp(out);
    return 0;
  }
  if (args[0] == "--version" || args[0] == "-V") {
    out << VersionText();
    return 0;
  }
  // The first command with a matching name handles the whole line.
  for (auto& command : AllCommands()) {
    if (command->name() != args[0]) continue;
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    const std::vector<Option> options = OptionsOf(*command);
    Arguments parsed;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < rest.size(); ++i) {
      const std::string& word = rest[i];
      // After "--", any word without a leading "-" and a lone "-" are all plain.
      if (optionsEnded || word.size() < 2 || word[0] != '-') {
        parsed.plain.push_back(word);
        continue;
      }
      if (word == "--") {
        optionsEnded = true;
        continue;
      }
      // "--help" anywhere before "--" prints the command's help and returns 0 without running the
      // command.
      if (word == "--help" || word == "-h") {
        PrintCommandHelp(*command, out);
        return 0;
      }
      // Options match only by their exact word, so "--limit=5" is an unknown option.
      const auto known = std::find_if(options.begin(), options.end(),
                                      [&](const Option& option) { return option.name == word; });
      if (known == options.end()) {
        err << "trackwise-cli " << command->name() << ": unknown option " << word << "\n";
        PrintCommandHelp(*command, err);
        return kUsageError;
      }
      if (!known->takesValue) {
        parsed.flags.insert(word);
      } else if (i + 1 < rest.size()) {
        // The next word is taken as the value even if it begins with "-", so "--limit -3" gives
        // "-3". With "--map a --map b", `values` holds "b" and `lists` holds both, in order.
        parsed.values[word] = rest[++i];
        parsed.lists[word].push_back(rest[i]);
      } else {
        return command->UsageError(err, word + " needs a value");
      }
    }
    return command->Execute(parsed, out, err);
  }
  // No command has the name given in the first word.
  err << "trackwise-cli: unknown command '" << args[0] << "'\n";
  PrintHelp(err);
  return kUsageError;
}

}  // namespace trackwise::cli
