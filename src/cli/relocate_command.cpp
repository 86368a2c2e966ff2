// trackwise-cli relocate CATALOGUE OLD_DIRECTORY NEW_DIRECTORY: the tracks
// under one directory moved to another, for music that moved.
#include "catalogue/relocate.h"
#include "cli/command.h"

namespace trackwise::cli {

namespace {

class RelocateCommand : public Command {
 public:
  std::string name() const override { return "relocate"; }
  std::string usage() const override { return "relocate CATALOGUE OLD_DIRECTORY NEW_DIRECTORY"; }
  std::string description() const override {
    return "Rewrite the directory of every track under OLD_DIRECTORY to lie under NEW_DIRECTORY, in one "
           "transaction (refused while another program holds the catalogue locked).";
  }
  int Execute(const Arguments& args, std::ostream& out, std::ostream& err) override {
    if (args.plain.size() != 3) return UsageError(err);
    auto opened = catalogue::Catalogue::Open(args.plain[0]);
    if (!opened.ok()) {
      err << "trackwise-cli: " << opened.status().message() << "\n";
      return 1;
    }
    const auto report = catalogue::RelocateTracks(**opened, args.plain[1], args.plain[2]);
    if (!report.ok()) {
      err << "trackwise-cli: " << report.status().message() << "\n";
      return 1;
    }
    out << catalogue::DescribeRelocation(report.value());
    return 0;
  }
};

}  // namespace

std::unique_ptr<Command> MakeRelocateCommand() {
  return std::make_unique<RelocateCommand>();
}

}  // namespace trackwise::cli
