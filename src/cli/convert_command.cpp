// trackwise-cli convert OLD.mdb NEW.mdb [--map WINDOWS_PREFIX=DIRECTORY]...:
// a catalogue of the Windows version (a Jet file) as a new catalogue.
#include "catalogue/jet_convert.h"
#include "cli/command.h"

namespace trackwise::cli {

namespace {

class ConvertCommand : public Command {
 public:
  std::string name() const override { return "convert"; }
  std::string usage() const override { return "convert OLD.mdb NEW.mdb [--map WINDOWS_PREFIX=DIRECTORY]..."; }
  std::string description() const override {
    return "Convert a catalogue of the Windows version (a Jet database, never changed) into a new catalogue; "
           "each --map moves the track directories under a Windows prefix (letter case aside) to a directory, "
           "e.g. --map 'D:\\MP3\\=/home/me/Music/'.";
  }
  int Execute(const Arguments& args, std::ostream& out, std::ostream& err) override {
    if (args.plain.size() != 2) return UsageError(err);
    std::vector<catalogue::PathMapping> mappings;
    if (const auto given = args.lists.find("--map"); given != args.lists.end()) {
      for (const std::string& text : given->second) {
        const auto mapping = catalogue::ParsePathMapping(text);
        if (!mapping) return UsageError(err, "--map takes WINDOWS_PREFIX=DIRECTORY, not \"" + text + "\"");
        mappings.push_back(*mapping);
      }
    }
    const auto tables = catalogue::ReadJetCatalogue(args.plain[0]);
    if (!tables.ok()) {
      err << "trackwise-cli: " << tables.status().message() << "\n";
      return 1;
    }
    const auto report = catalogue::ConvertJetCatalogue(tables.value(), args.plain[1], mappings);
    if (!report.ok()) {
      err << "trackwise-cli: " << report.status().message() << "\n";
      return 1;
    }
    out << catalogue::DescribeConversion(report.value());
    return 0;
  }
};

}  // namespace

std::unique_ptr<Command> MakeConvertCommand() {
  return std::make_unique<ConvertCommand>();
}

}  // namespace trackwise::cli
