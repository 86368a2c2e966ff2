// trackwise-cli relocate CATALOGUE OLD_DIRECTORY NEW_DIRECTORY: the tracks
// under one directory moved to another, for music that moved.
#include "catalogue/relocate.h"
#include "cli/command.h"
#include "common/text.h"

namespace trackwise::cli {

namespace {

class RelocateCommand : public Command {
 public:
  std::string name() const override { return "relocate"; }
  std::string usage() const override { return "relocate CATALOGUE OLD_DIRECTORY NEW_DIRECTORY"; }
  std::string description() const override {
    return "Rewrite the directory of every track under OLD_DIRECTORY (absolute, or a Windows folder such as "
           "'F:\\Audio') to lie under NEW_DIRECTORY (absolute), in one transaction (refused while another program "
           "holds the catalogue locked). Tracks whose directory is not stored as text are left alone, named, and "
           "give exit status 1.";
  }
  int Execute(const Arguments& args, std::ostream& out, std::ostream& err) override {
    if (args.plain.size() != 3) return UsageError(err);
    // An empty or relative directory would match every track, or make paths
    // that lead nowhere.
    if (!catalogue::IsRelocatableDirectory(args.plain[1], true)) {
      return UsageError(err, "the old directory must be absolute (or a Windows folder such as 'F:\\Audio'): \"" +
                                 EscapeControls(args.plain[1]) + "\"");
    }
    if (!catalogue::IsRelocatableDirectory(args.plain[2], false)) {
      return UsageError(err, "the new directory must be absolute: \"" + EscapeControls(args.plain[2]) + "\"");
    }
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
    // Tracks left alone are work not done.
    return report->leftAlone > 0 ? 1 : 0;
  }
};

}  // namespace

std::unique_ptr<Command> MakeRelocateCommand() {
  return std::make_unique<RelocateCommand>();
}

}  // namespace trackwise::cli
