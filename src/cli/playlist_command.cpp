// trackwise-cli playlist CATALOGUE FOLDERKEY [--expanded] [--random]
//   [--output FILE]: the playlist that Play writes for a folder of the tree.
#include <sys/stat.h>

#include "catalogue/catalogue.h"
#include "catalogue/folder.h"
#include "catalogue/folder_source.h"
#include "cli/command.h"
#include "common/text.h"
#include "platform/file_replace.h"
#include "player/play_command.h"

namespace trackwise::cli {

namespace {

// Whether the playlist file can be written: never over the catalogue (or
// any other database), never into a FIFO or a directory.
Status CheckOutput(const std::string& path, const std::string& cataloguePath) {
  // Device and inode are compared, so the catalogue is recognised under any name that leads to it,
  // such as a link or a relative path. When either stat fails, for instance because the output
  // does not exist yet, the check is left to CheckOutputFile.
  struct stat target {}, catalogue {};
  if (::stat(path.c_str(), &target) == 0 && ::stat(cataloguePath.c_str(), &catalogue) == 0 &&
      target.st_dev == catalogue.st_dev && target.st_ino == catalogue.st_ino) {
    return Status::Error(Status::Code::kInvalid, path + ": is the catalogue itself");
  }
  return platform::CheckOutputFile(path);
}

class PlaylistCommand : public Command {
 public:
  std::string name() const override { return "playlist"; }
  std::string usage() const override { return "playlist CATALOGUE FOLDERKEY [--expanded] [--random] [--output FILE]"; }
  std::string description() const override {
    return "Write the M3U playlist that Play writes for the folder FOLDERKEY (as 'tree' prints it, e.g. \"C 3\"), "
           "its node collapsed unless --expanded, in random order with --random; to stdout or FILE.";
  }

  // Arguments and key are checked first, then the output, then the catalogue is opened read-only
  // and the folder confirmed. The playlist is then collected and written. Any read failure,
  // dropped track or other problem gives status 1, even after the playlist has been written.
  int Execute(const Arguments& args, std::ostream& out, std::ostream& err) override {
    const std::vector<std::string>& positional = args.plain;
    const bool expanded = args.Has("--expanded"), random = args.Has("--random");
    const std::optional<std::string> output = args.Value("--output");
    if (positional.size() != 2) {
      return UsageError(err);
    }
    const catalogue::FolderRef node = catalogue::ParseFolderKey(positional[1]);
    // A key that ParseFolderKey cannot read comes back with kind kNone and is a usage error.
    if (node.kind == catalogue::FolderKind::kNone) return UsageError(err, NotAFolderKey(positional[1]));
    if (output) {
      // Checked before the catalogue is opened, so a target that cannot be written is refused
      // before any reading.
      if (const Status usable = CheckOutput(*output, positional[0]); !usable.ok()) {
        err << "trackwise-cli: cannot write " << EscapeControls(usable.message()) << "\n";
        return 1;
      }
    }
    auto opened = catalogue::Catalogue::OpenForReading(positional[0]);
    if (!opened.ok()) {
      err << "trackwise-cli: " << opened.status().message() << "\n";
      return 1;
    }
    catalogue::Catalogue& catalogue = **opened;
    if (!catalogue::FolderExists(catalogue, node)) {
      err << "trackwise-cli: no folder with the key \"" << positional[1] << "\" in " << positional[0] << "\n";
      return 1;
    }

    player::PlaySource source;
    source.from = player::PlaySource::From::kFolderTree;
    source.node = node;
    source.nodeExpanded = expanded;
    // Whether the folder holds tracks of its own is looked up in the catalogue and handed to
    // CollectPlaylist.
    source.listShowsTracks = player::FolderHasOwnTracks(catalogue, node);
    player::PlayOptions options;
    options.randomize = random;
    player::PlayQueue queue;
    player::PlayOutcome outcome;
    // CollectPlaylist returns the M3U text and records in outcome what went wrong or was left out.
    const std::string content = player::CollectPlaylist(&catalogue, source, options, queue, outcome);

    if (output) {
      // Written whole or not at all (checked again: it may have changed).
      Status written = CheckOutput(*output, positional[0]);
      if (written.ok()) written = platform::WriteWholeFile(*output, content);
      if (!written.ok()) {
        err << "trackwise-cli: cannot write " << EscapeControls(written.message()) << "\n";
        return 1;
      }
    } else {
      out << content;
      out.flush();
      // A failed write to standard output, such as a closed pipe, exits 1 and skips the report of
      // left-out tracks.
      if (!out) return 1;
    }
    // Written as far as it goes; what was left out is counted and named.
    bool complete = true;
    // The outcome's own read failure takes precedence, and the catalogue's read error is consulted
    // only when that is ok. Only one read failure is ever printed.
    if (const Status& read = outcome.readFailure.ok() ? catalogue.ReadError() : outcome.readFailure; !read.ok()) {
      err << "trackwise-cli: " << positional[0] << ": " << catalogue::DescribeReadFailure(read) << "\n";
      complete = false;
    }
    if (outcome.droppedFull > 0) {
      err << "trackwise-cli: " << player::kTooManyFiles << ": " << outcome.droppedFull << " tracks left out\n";
      complete = false;
    }
    // The count has been reported on its own line above, and it is cleared before the outcome is
    // passed to Problems.
    outcome.droppedFull = 0;
    if (const std::string problems = outcome.Problems(EscapeControls); !problems.empty()) {
      err << "trackwise-cli: " << problems << "\n";
      complete = false;
    }
    // Status 1 here can mean the playlist was written but is incomplete.
    return complete ? 0 : 1;
  }
};

}  // namespace

std::unique_ptr<Command> MakePlaylistCommand() { return std::make_unique<PlaylistCommand>(); }

}  // namespace trackwise::cli
