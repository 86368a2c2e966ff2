#include "cli/command.h"

namespace trackwise::cli {

std::unique_ptr<Command> MakeNewCommand();
std::unique_ptr<Command> MakeTreeCommand();
std::unique_ptr<Command> MakeInfoCommand();
std::unique_ptr<Command> MakeImportCommand();
std::unique_ptr<Command> MakePlaylistCommand();
std::unique_ptr<Command> MakeCompactCommand();
std::unique_ptr<Command> MakeRescanCommand();
std::unique_ptr<Command> MakeFindCommand();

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
  return commands;
}

namespace {

void PrintHelp(std::ostream& out) {
  out << "Usage: trackwise-cli COMMAND [ARGUMENTS]\n\nCommands:\n";
  for (const auto& command : AllCommands()) {
    out << "  " << command->usage() << "\n      " << command->description() << "\n";
  }
}

}  // namespace

int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.empty()) {
    PrintHelp(err);
    return 1;
  }
  if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    PrintHelp(out);
    return 0;
  }
  for (auto& command : AllCommands()) {
    if (command->name() == args[0]) {
      return command->Execute(std::vector<std::string>(args.begin() + 1, args.end()), out, err);
    }
  }
  err << "trackwise-cli: unknown command '" << args[0] << "'\n";
  PrintHelp(err);
  return 1;
}

}  // namespace trackwise::cli
