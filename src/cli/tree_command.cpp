// trackwise-cli tree FILE: prints the folder tree in display order.
#include "catalogue/catalogue.h"
#include "catalogue/folder_source.h"
#include "cli/command.h"
#include "common/text.h"

namespace trackwise::cli {

namespace {

class TreeCommand : public Command {
 public:
  std::string name() const override { return "tree"; }
  std::string usage() const override { return "tree FILE"; }
  std::string description() const override {
    return "Print the catalogue's categories, artists and albums, one per line: indent, folder key, name.";
  }
  // Takes one path, opened read-only. Each entry gets two spaces per depth level, so an entry at
  // depth 2 starts with four spaces, then its key and escaped name.
  int Execute(const Arguments& args, std::ostream& out, std::ostream& err) override {
    if (args.plain.size() != 1) {
      return UsageError(err);
    }
    const std::string& path = args.plain[0];
    auto opened = catalogue::Catalogue::OpenForReading(path);
    if (!opened.ok()) {
      err << "trackwise-cli: " << opened.status().message() << "\n";
      return 1;
    }
    catalogue::WalkFolderTree(**opened, [&out](const catalogue::FolderEntry& entry, int depth) {
      out << std::string(2 * depth, ' ') << catalogue::FolderKey(entry.ref) << ' ' << EscapeControls(entry.name)
          << '\n';
    });
    // Flushed so that a failed write shows in the stream state checked at the end.
    out.flush();
    // A damaged file ends the walk early: that is no success.
    if (const Status& read = (*opened)->ReadError(); !read.ok()) {
      err << "trackwise-cli: " << path << ": " << catalogue::DescribeReadFailure(read) << "\n";
      return 1;
    }
    // A failed write to standard output gives 1 even when the walk read the whole file.
    return out ? 0 : 1;
  }
};

}  // namespace

std::unique_ptr<Command> MakeTreeCommand() { return std::make_unique<TreeCommand>(); }

}  // namespace trackwise::cli
