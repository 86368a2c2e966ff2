// trackwise-cli convert OLD.mdb NEW.mdb [--map WINDOWS_PREFIX=DIRECTORY]...:
// a catalogue of the Windows version (a Jet file) as a new catalogue.
#include "catalogue/jet_convert.h"
#include "cli/command.h"

namespace trackwise::cli {

namespace {

class ConvertCommand : public Command {
 public:
  std::string name() const override { return "convert"; }
  std::string usage() const override {
    return "convert OLD.mdb NEW.mdb [--map WINDOWS_PREFIX=DIRECTORY]... [--partial]";
  }
  std::string description() const override {
    return "Convert a catalogue of the Windows version (a Jet database, never changed) into a new catalogue; "
           "each --map moves the track directories under a Windows prefix (letter case aside) to a directory "
           "given from the root, e.g. --map 'D:\\MP3\\=/home/me/Music/'. A damaged file whose tables give fewer "
           "rows than they declare is not converted (exit status 1), unless --partial keeps what could be read "
           "(still exit status 1).";
  }
  // Exactly two plain words are needed: the Jet file to read and the catalogue to create.
  int Execute(const Arguments& args, std::ostream& out, std::ostream& err) override {
    if (args.plain.size() != 2) return UsageError(err);
    std::vector<catalogue::PathMapping> mappings;
    // Every --map is checked, in the order given, before any file is opened. One bad mapping stops
    // the command with a usage error.
    if (const auto given = args.lists.find("--map"); given != args.lists.end()) {
      for (const std::string& text : given->second) {
        const auto mapping = catalogue::ParsePathMapping(text);
        if (!mapping) return UsageError(err, "--map takes WINDOWS_PREFIX=DIRECTORY, not \"" + text + "\"");
        // A directory that is not given from the root is refused rather than resolved against the
        // current directory.
        if (mapping->directory.front() != '/') {
          return UsageError(err, "the directory of --map must be given from the root (/home/me/Music), not \"" +
                                     mapping->directory + "\"");
        }
        mappings.push_back(*mapping);
      }
    }
    // A read failure returns status 1 before the conversion is started, so the new catalogue's
    // path is never used.
    const auto tables = catalogue::ReadJetCatalogue(args.plain[0]);
    if (!tables.ok()) {
      err << "trackwise-cli: " << tables.status().message() << "\n";
      return 1;
    }
    // --partial is passed as a flag. Without it, a damaged file is not converted.
    const auto report = catalogue::ConvertJetCatalogue(tables.value(), args.plain[1], mappings, args.Has("--partial"));
    if (!report.ok()) {
      err << "trackwise-cli: " << report.status().message() << "\n";
      return 1;
    }
    // The report is printed even when the conversion is partial.
    out << catalogue::DescribeConversion(report.value());
    // A partial conversion is no success.
    return report->shortfalls.empty() ? 0 : 1;
  }
};

}  // namespace

std::unique_ptr<Command> MakeConvertCommand() {
  return std::make_unique<ConvertCommand>();
}

}  // namespace trackwise::cli
