// trackwise-cli compact CATALOGUE: the File menu's Compact from the shell.
#include "catalogue/file_commands.h"
#include "cli/command.h"

namespace trackwise::cli {

namespace {

class CompactCommand : public Command {
 public:
  std::string name() const override { return "compact"; }
  std::string usage() const override { return "compact CATALOGUE"; }
  std::string description() const override {
    return "Compact the catalogue in place (refused while it is open in Trackwise or locked by another program; "
           "the file is left untouched on any failure).";
  }
  // Exactly one plain word, the catalogue, is accepted. Success prints nothing. A failure puts its
  // message on `err` and returns exit status 1.
  int Execute(const Arguments& args, std::ostream&, std::ostream& err) override {
    if (args.plain.size() != 1) {
      return UsageError(err);
    }
    // The catalogue is compacted by the path exactly as it was given.
    const Status status = catalogue::CompactCatalogue(args.plain[0]);
    if (!status.ok()) {
      err << "trackwise-cli: " << status.message() << "\n";
      return 1;
    }
    return 0;
  }
};

}  // namespace

std::unique_ptr<Command> MakeCompactCommand() { return std::make_unique<CompactCommand>(); }

}  // namespace trackwise::cli
