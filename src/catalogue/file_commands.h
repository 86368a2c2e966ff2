// The catalogue file commands: Open, Save As and Compact, with their dialogs
// and messages, and the two file operations behind them. Every command ends
// by loading the resulting file and refreshing the views.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "catalogue/load_database.h"
#include "common/status.h"
#include "platform/dialogs.h"

namespace trackwise::catalogue {

// The compacted copy is made under this name in the catalogue's own
// directory; one compaction at a time in a directory holds it.
inline constexpr const char* kCompactTempName = "CX6$VRWO.KEL";
// How long a compaction from the command line waits for another one in the
// same directory to finish; the window asks at once.
inline constexpr std::chrono::milliseconds kCompactWaitForOther{60000};
inline constexpr const char* kCatalogueFilter = "Trackwise Files (*.MDB)|*.mdb|All Files (*.*)|*.*";

// Rewrites the catalogue at `path` without free space, in place: a compacted
// copy is made beside it and its pages written back into the file under
// SQLite's rollback journal, so the file stays the same file (links, owner,
// permissions and every other program's open connection keep working) and
// is, at any moment, its old self or wholly compacted. Only a catalogue is
// compacted; a damaged one is said to be damaged. Refused while another
// window of Trackwise has the catalogue open, while another program holds
// it locked, or when another compaction in the same directory still runs
// after `waitForOther`. On any failure the catalogue is left untouched and
// the copy removed; the message names the file and the reason.
Status CompactCatalogue(const std::string& path, std::chrono::milliseconds waitForOther = kCompactWaitForOther);

// Copies the catalogue at `from` to `to`, replacing `to` (a link's target
// when `to` is a link): every page read through SQLite in one read
// transaction, so the copy holds what the catalogue holds, also changes
// still in another program's write-ahead log; flushed to disk and put in
// place by a rename, so that `to` is either its old self or the complete
// copy. Refused while `to` is open in Trackwise, or when it is a directory
// or anything but a regular file. `from` is never changed.
Status CopyCatalogue(const std::string& from, const std::string& to);

class FileCommands {
 public:
  // Converts a catalogue of the Windows version (the Jet file at the path
  // given) into a new catalogue, asking the user how; its path, or nothing
  // when the user cancelled or the conversion failed (and said why).
  using ConvertJet = std::function<std::optional<std::string>(const std::string& jet)>;

  // `refresh` rebuilds the folder tree and the track list.
  FileCommands(CurrentCatalogue& current, CatalogueHost& host, platform::Dialogs& dialogs,
               std::function<void()> refresh, ConvertJet convertJet = {})
      : current_(current),
        host_(host),
        dialogs_(dialogs),
        refresh_(std::move(refresh)),
        convertJet_(std::move(convertJet)) {}

  // File, "&New...": an empty catalogue under a name the user chooses (an
  // existing file is never replaced), laid out as `trackwise-cli new` does,
  // then opened and put at the top of the recent list.
  void CreateNew();
  void Open();
  void SaveAs();
  void Compact();
  // File, "&Relocate music...": the tracks under a directory the user types
  // (their music's old place, which may be gone) moved to one the user
  // chooses; one message says how many moved and how many files are there.
  void Relocate();

  // Loads current.DatabasePath, then refreshes the views. A catalogue that
  // cannot be opened is named in one message with the reason; the one open
  // before stays open. A Jet file (a catalogue of the Windows version) is
  // offered for conversion instead, and the new catalogue loaded.
  bool LoadAndRefresh();

  // The first start without a catalogue: offers to create an empty one at
  // `proposed` (or to open it, when a file is there already), to choose an
  // existing catalogue, or to end the program. False when the user ended
  // it; otherwise current.DatabasePath names the catalogue to load.
  bool ChooseFirstCatalogue(const std::string& proposed);

  // The program's start: loads current.DatabasePath, or, when there is no
  // catalogue there (yet, or any more), makes the first-start choice first.
  // False when the user ended the program there: nothing is loaded.
  bool OpenAtStart(const std::string& proposed);

 private:
  platform::FileDialogOptions CatalogueDialog(const char* title) const;
  // Lays out a new catalogue at `path` (which must not exist); the message
  // says why when that fails.
  bool CreateCatalogueFile(const std::string& path);
  // LoadDatabase, then the refresh, whatever the load gave.
  Status Reload();
  void ShowFailure(const std::string& text);

  CurrentCatalogue& current_;
  CatalogueHost& host_;
  platform::Dialogs& dialogs_;
  std::function<void()> refresh_;
  ConvertJet convertJet_;
};

}  // namespace trackwise::catalogue
