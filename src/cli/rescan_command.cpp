// trackwise-cli rescan CATALOGUE [FOLDERKEY]: the files of the catalogue (or
// of one folder) read again the extended way, their rows updated in place.
#include <chrono>

#include "catalogue/catalogue.h"
#include "catalogue/folder.h"
#include "catalogue/folder_source.h"
#include "cli/command.h"
#include "common/text.h"
#include "import/rescan.h"

namespace trackwise::cli {

using catalogue::FolderKind;

namespace {

class RescanCommand : public Command {
 public:
  std::string name() const override { return "rescan"; }
  std::string usage() const override { return "rescan CATALOGUE [FOLDERKEY]"; }
  std::string description() const override {
    return "Read the files of the catalogue's tracks (or of the folder FOLDERKEY, as 'tree' prints it) again with "
           "the extended reading and update their title, number, bitrate and time in place. Rows of files that "
           "are missing or unreadable are kept and reported; exit status 0 only when every file was read.";
  }

  // Takes one or two arguments. With no FOLDERKEY, the FolderRef passed to Rescan stays
  // default-constructed and no folder check is made.
  int Execute(const Arguments& given, std::ostream& out, std::ostream& err) override {
    const std::vector<std::string>& args = given.plain;
    if (args.empty() || args.size() > 2) {
      return UsageError(err);
    }
    catalogue::FolderRef folder;
    if (args.size() == 2) {
      folder = catalogue::ParseFolderKey(args[1]);
      if (folder.kind == FolderKind::kNone) return UsageError(err, NotAFolderKey(args[1]));
    }
    // Opened with Open, not OpenForReading, because Rescan updates rows in place.
    auto opened = catalogue::Catalogue::Open(args[0]);
    if (!opened.ok()) {
      err << "trackwise-cli: " << opened.status().message() << "\n";
      return 1;
    }
    if (folder.kind != FolderKind::kNone && !catalogue::FolderExists(**opened, folder)) {
      err << "trackwise-cli: no folder with the key \"" << EscapeControls(args[1]) << "\" in " << args[0] << "\n";
      return 1;
    }
    auto last = std::chrono::steady_clock::now();
    // Progress lines are throttled to one per 500 ms after the last printed line, counting from
    // the start. With calls at 200, 600, 900 and 1200 ms, lines print only at 600 and 1200.
    const import::RescanProgress p = import::Rescan(**opened, folder, [&](const import::RescanProgress& now) {
      const auto time = std::chrono::steady_clock::now();
      if (time - last < std::chrono::milliseconds(500)) return;
      last = time;
      err << "Rescanning: " << now.tracksSeen << " tracks read, " << now.tracksUpdated << " updated\n";
    });
    if (const std::string problems = import::RescanProblems(p, EscapeControls); !problems.empty()) {
      err << "trackwise-cli: " << args[0] << ": " << problems << "\n";
    }
    out << "Rescanned " << p.tracksSeen << " tracks: " << p.tracksUpdated << " updated, " << p.tracksUnchanged
        << " unchanged";
    // The two counts are summed, so 3 and 1 print ", 4 not rescanned". Nothing is added when both
    // are zero.
    if (p.files.count + p.tracks.count > 0) out << ", " << p.files.count + p.tracks.count << " not rescanned";
    out << "\n";
    // The exit status comes from Complete, not from the counts printed above.
    return p.Complete() ? 0 : 1;
  }
};

}  // namespace

std::unique_ptr<Command> MakeRescanCommand() { return std::make_unique<RescanCommand>(); }

}  // namespace trackwise::cli
