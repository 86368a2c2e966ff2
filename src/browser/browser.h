// The catalogue browser: the folder tree beside the track list, and the view
// state they share (the shown folder, the focus flag and the counts of the
// last fill).
#pragma once

#include <QObject>
#include <cstdint>
#include <optional>
#include <string>

#include "catalogue/catalogue.h"
#include "catalogue/folder.h"
#include "catalogue/folder_contents.h"
#include "import/catalogue_import.h"
#include "platform/dialogs.h"

class QTreeWidgetItem;

namespace trackwise::browser {

class FolderTree;
class TrackListView;

// What the browser needs from the window around it.
class BrowserHost {
 public:
  virtual ~BrowserHost() = default;
  virtual catalogue::Catalogue* CurrentCatalogue() = 0;
  virtual platform::Dialogs& dialogs() = 0;
  // Starts the player on one file.
  virtual void PlayMP3File(const std::string& path) = 0;
  virtual void mnuEditDelete_Click() = 0;
  virtual void mnuEditInsert_Click() = 0;
  // Writes the counts into the status bar.
  virtual void UpdateMainStatus() = 0;
};

// New folders of an import reach the tree through it at once.
class Browser : public QObject, public import::ImportSink {
  Q_OBJECT
 public:
  Browser(FolderTree* tree, TrackListView* list, BrowserHost& host, QObject* parent = nullptr);

  // View state.
  catalogue::FolderRef ShownFolder;
  // Where the user clicked last: Play takes the list's selection after a
  // click in the list, else the tree's folder.
  enum class Pane { kTree, kList };
  Pane lastClicked() const { return lastClicked_; }
  int TracksShown = 0;
  int FoldersShown = 0;
  std::int64_t SecondsShown = 0;  // total play time of the tracks shown

  // Rebuilds the tree and shows its first category (or clears the list).
  void mnuViewRefresh_Click();
  // The file of the track chosen in the list (the current row, else the
  // first chosen), or nothing when no track is chosen.
  std::optional<std::string> SelectedTrackPath();
  void FillFolderTree();
  // ImportSink
  void InsertTreeItem(catalogue::FolderKind kind, std::int64_t id, std::int64_t parentId,
                      const std::string& name) override;
  void RepaintFolderTree() override;
  void ShowMessage(const std::string& text) override;
  // Shows the folder of the tree's selected node (clears the list without one).
  void ShowSelectedFolder();
  // Makes the node the tree's current one (its parents opened, in view)
  // without showing it yet.
  void SelectNode(QTreeWidgetItem* node);
  // Fills the list with the folder's sub-folders and its own tracks; -1 for
  // no artist and for no album.
  void ShowFolder(const catalogue::Value& categoryId, const catalogue::Value& artistId,
                  const catalogue::Value& albumId);
  // Fills the list with what a search found; the shown folder stays what
  // it was, and showing any folder ends the search.
  void ShowFound(const std::vector<catalogue::ListEntry>& entries, const std::string& status);
  // Shows the folder shown before a search again.
  void EndFind();
  bool Finding() const { return finding_; }
  // The status bar's text while the list shows what a search found.
  const std::string& FoundStatus() const { return foundStatus_; }

  void tvTreeView_NodeClick(QTreeWidgetItem* node);
  void tvTreeView_Click();
  void tvTreeView_KeyDown(int key);
  // Writes a folder's new name; false (with a message) when it is refused.
  bool tvTreeView_AfterLabelEdit(QTreeWidgetItem* node, const std::string& newString);

  void lvListView_Click();
  void lvListView_DblClick();
  void lvListView_KeyDown(int key);
  // Writes a track's new title; false (with a message) when it is refused.
  bool lvListView_AfterLabelEdit(int row, const std::string& newString);

  FolderTree* tree() const { return tree_; }
  TrackListView* list() const { return list_; }

 private:
  // A catalogue found damaged while reading is said once.
  void ReportDamage();
  // Empties the list and its counts; adds an entry and counts it.
  void ClearList();
  void AppendListEntry(const catalogue::ListEntry& entry);
  // Records the node as the shown folder and fills the list with it.
  void ShowNode(QTreeWidgetItem* node);

  FolderTree* tree_;
  TrackListView* list_;
  BrowserHost& host_;
  bool selecting_ = false;
  bool finding_ = false;
  Pane lastClicked_ = Pane::kTree;
  std::string foundStatus_;
};

}  // namespace trackwise::browser
