// trackwise-cli new FILE: lays out an empty catalogue.
#include "catalogue/catalogue.h"
#include "cli/command.h"

namespace trackwise::cli {

namespace {

class NewCommand : public Command {
 public:
  std::string name() const override { return "new"; }
  std::string usage() const override { return "new FILE"; }
  std::string description() const override {
    return "Create an empty catalogue; an existing file is never touched.";
  }
  // Takes exactly one path. Success prints nothing and exits 0; Create's failure message goes to
  // err with exit status 1. Standard output is never written.
  int Execute(const Arguments& args, std::ostream&, std::ostream& err) override {
    if (args.plain.size() != 1) {
      return UsageError(err);
    }
    // The catalogue goes to the path given, and a failing Create leaves the command with status 1.
    Status status = catalogue::Catalogue::Create(args.plain[0]);
    if (!status.ok()) {
      err << "trackwise-cli: " << status.message() << "\n";
      return 1;
    }
    return 0;
  }
};

}  // namespace

std::unique_ptr<Command> MakeNewCommand() { return std::make_unique<NewCommand>(); }

}  // namespace trackwise::cli
