// The catalogue file commands: Open, Save As and Compact, with their dialogs
// and messages, and the two file operations behind them. Every command ends
// by loading the resulting file and refreshing the views.
#pragma once

#include <functional>
#include <string>

#include "catalogue/load_database.h"
#include "common/status.h"
#include "platform/dialogs.h"

namespace trackwise::catalogue {

// The compacted copy is written under this name in the catalogue's own
// directory, then renamed over the catalogue.
inline constexpr const char* kCompactTempName = "CX6$VRWO.KEL";
inline constexpr const char* kCatalogueFilter = "Trackwise Files (*.MDB)|*.mdb|All Files (*.*)|*.*";

// Rewrites the catalogue at `path` without free space: a compacted copy is
// made next to it, flushed to disk and renamed over it, keeping the file's
// permissions. Refused while any program has the catalogue open in Trackwise
// or another program holds it locked. On any failure the catalogue is left
// untouched and the copy removed; the message names the file and the reason.
Status CompactCatalogue(const std::string& path);

// Copies the catalogue at `from` to `to`, replacing `to`: a byte-for-byte
// copy taken while no other program can write `from`, flushed to disk and
// put in place by a rename, so that `to` is either its old self or the
// complete copy. Refused while `to` is open in Trackwise. `from` is never
// changed.
Status CopyCatalogue(const std::string& from, const std::string& to);

class FileCommands {
 public:
  // `refresh` rebuilds the folder tree and the track list.
  FileCommands(CurrentCatalogue& current, CatalogueHost& host, platform::Dialogs& dialogs,
               std::function<void()> refresh)
      : current_(current), host_(host), dialogs_(dialogs), refresh_(std::move(refresh)) {}

  void mnuFileOpen_Click();
  void mnuFileSaveAs_Click();
  void mnuFileCompact_Click();

  // Loads current.DatabasePath, then refreshes the views. A catalogue that
  // cannot be opened is named in one message with the reason; the one open
  // before stays open.
  bool LoadAndRefresh();

 private:
  platform::FileDialogOptions CatalogueDialog(const char* title) const;
  // LoadDatabase, then the refresh, whatever the load gave.
  Status Reload();
  void ShowFailure(const std::string& text);

  CurrentCatalogue& current_;
  CatalogueHost& host_;
  platform::Dialogs& dialogs_;
  std::function<void()> refresh_;
};

}  // namespace trackwise::catalogue
