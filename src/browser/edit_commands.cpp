/*
 * Carries out the Edit menu's commands on the catalogue, then brings the browser's tree and list
 * in line with what changed. Delete and Rename pick their target from FocusedPane, which walks up
 * from the window's focus widget. Delete, Update, Undo and Redo do nothing without a current
 * catalogue. Changes go through the catalogue functions (DeleteFolder, DeleteTracks, Rescan,
 * UndoChange, RedoChange), and the views are touched only after one succeeds: by removing a node
 * or rows directly, or by refilling through Browser. Undo and redo hand each outcome back to the
 * catalogue's history before the views are redrawn.
 */
#include "browser/edit_commands.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProgressDialog>
#include <QTreeWidgetItem>
#include <QWidget>

#include "browser/folder_tree.h"
#include "browser/frm_insert.h"
#include "browser/track_list_view.h"
#include "catalogue/folder_edit.h"
#include "import/rescan.h"

namespace trackwise::browser {

using catalogue::FolderKind;
using catalogue::FolderRef;

EditCommands::EditCommands(Browser& browser, BrowserHost& host, QWidget* window, QObject* parent)
    : QObject(parent), browser_(browser), host_(host), window_(window) {}

// Walks from the focused widget up through its parents, so focus on any child of a pane still
// counts as that pane. The tree is checked first. With no window or no focus widget the answer is
// kOther.
EditCommands::Pane EditCommands::FocusedPane() const {
  const QWidget* focus = window_ ? window_->focusWidget() : nullptr;
  auto within = [focus](const QWidget* pane) {
    for (const QWidget* w = focus; w; w = w->parentWidget()) {
      if (w == pane) return true;
    }
    return false;
  };
  if (within(browser_.tree())) return Pane::kTree;
  if (within(browser_.list())) return Pane::kList;
  return Pane::kOther;
}

// When the focus is in neither pane, Delete does nothing.
void EditCommands::mnuEditDelete_Click() {
  switch (FocusedPane()) {
    case Pane::kTree: DeleteFolder(); break;
    case Pane::kList: DeleteTracks(); break;
    case Pane::kOther: break;
  }
}

void EditCommands::DeleteFolder() {
  FolderTree* tree = browser_.tree();
  QTreeWidgetItem* node = tree->currentItem();
  catalogue::Catalogue* catalogue = host_.CurrentCatalogue();
  // An empty tree, no current node or no catalogue ends here, before any question is asked.
  if (tree->topLevelItemCount() == 0 || !node || !catalogue) return;
  const std::string question = "This will delete everything linked to '" + node->text(0).toStdString() +
                               "'\nare you sure you want to delete them?";
  if (host_.dialogs().ShowMessage(question, platform::MsgButtons::kYesNo, platform::MsgIcon::kNone,
                                  "Delete category?") == platform::MsgAnswer::kNo) {
    return;
  }
  // The node leaves the tree only after the catalogue reports success, so a refused delete leaves
  // both views as they were.
  const Status deleted = catalogue::DeleteFolder(*catalogue, FolderTree::RefOf(node));
  if (!deleted.ok()) {
    host_.dialogs().ShowMessage("Nothing was deleted:\n" + deleted.message(), platform::MsgButtons::kOk,
                                platform::MsgIcon::kExclamation);
    return;
  }
  tree->RemoveNode(node);
  // The folder the list showed may be gone, so the list is refilled from whatever node the tree
  // now has selected, and cleared when there is none.
  browser_.ShowSelectedFolder();
}

// Collects the selected track rows in ascending order, with their IDs kept in step: rows[i] and
// ids[i] are the same entry, and the catalogue's answer is indexed the same way.
void EditCommands::DeleteTracks() {
  TrackListView* list = browser_.list();
  catalogue::Catalogue* catalogue = host_.CurrentCatalogue();
  if (!catalogue) return;
  std::vector<int> rows;
  std::vector<catalogue::Value> ids;
  for (int row = 0; row < list->EntryCount(); ++row) {
    if (!list->IsSelected(row)) continue;
    const catalogue::ListEntry entry = list->EntryAt(row);
    if (entry.IsFolder()) continue;  // folder entries are left alone
    rows.push_back(row);
    ids.push_back(entry.id);
  }
  if (ids.empty()) return;
  // On success, found holds one flag per ID in the order given, and a false flag leaves that entry
  // in the list. On failure nothing is removed.
  const auto found = catalogue::DeleteTracks(*catalogue, ids);
  if (!found.ok()) {
    host_.dialogs().ShowMessage("Nothing was deleted:\n" + found.status().message(), platform::MsgButtons::kOk,
                                platform::MsgIcon::kExclamation);
    return;
  }
  // From the last to the first, so that the rows noted stay valid; an entry
  // whose row was already gone stays. The counts keep their values.
  list->setUpdatesEnabled(false);
  // Counts i down from rows.size() without unsigned wrap. With rows 2, 5 and 7 selected, row 7
  // goes first, so rows 2 and 5 still point at their entries when their turn comes.
  for (std::size_t i = rows.size(); i-- > 0;) {
    if (found.value()[i]) list->RemoveEntry(rows[i]);
  }
  list->setUpdatesEnabled(true);
}

// Only starts the in-place edit of the tree's current node or the list's selected row; nothing is
// written to the catalogue here.
void EditCommands::mnuEditRename_Click() {
  switch (FocusedPane()) {
    case Pane::kTree:
      if (QTreeWidgetItem* node = browser_.tree()->currentItem()) browser_.tree()->editItem(node, 0);
      break;
    case Pane::kList: browser_.list()->EditRow(browser_.list()->SelectedRow()); break;
    case Pane::kOther: break;
  }
}

void EditCommands::mnuEditUpdate_Click(bool wholeCatalogue) {
  catalogue::Catalogue* catalogue = host_.CurrentCatalogue();
  if (!catalogue) return;
  // A default FolderRef stands for the whole catalogue; otherwise the tree's current node picks
  // the folder.
  const FolderRef folder = wholeCatalogue ? FolderRef{} : FolderTree::RefOf(browser_.tree()->currentItem());
  QProgressDialog progress(window_);
  progress.setObjectName("dlgUpdate");
  progress.setWindowTitle(" Update from files");
  progress.setLabelText("Reading the files...");
  progress.setAccessibleName("Update from files");
  // With no cancel button and a 0..0 range, the dialog shows a busy indicator the user cannot
  // stop, and a minimum duration of 0 shows it at once.
  progress.setCancelButton(nullptr);
  progress.setRange(0, 0);
  progress.setMinimumDuration(0);
  // Window modality keeps clicks off the main window while the callback's processEvents runs, and
  // that call also excludes user input.
  progress.setWindowModality(Qt::WindowModal);
  progress.show();
  QElapsedTimer shown;
  shown.start();
  const import::RescanProgress done = import::Rescan(*catalogue, folder, [&](const import::RescanProgress& now) {
    // The callback may run for each track, but the label and the event loop are served at most
    // once per 100 ms. With a track read every 5 ms, about one call in twenty repaints.
    if (shown.elapsed() < 100) return;
    shown.restart();
    progress.setLabelText(QStringLiteral("%1 tracks read, %2 updated").arg(now.tracksSeen).arg(now.tracksUpdated));
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  });
  progress.close();
  // What the list shows is read again: titles and times may have changed.
  catalogue->RequerySorted({catalogue::Table::kTrack});
  browser_.ShowSelectedFolder();
  std::string report = "Rescanned " + std::to_string(done.tracksSeen) + " tracks: " +
                       std::to_string(done.tracksUpdated) + " updated, " + std::to_string(done.tracksUnchanged) +
                       " unchanged";
  // Files and tracks that could not be read again are added together: counts of 2 and 3 give ", 5
  // not rescanned".
  if (done.files.count + done.tracks.count > 0) {
    report += ", " + std::to_string(done.files.count + done.tracks.count) + " not rescanned";
  }
  report += ".";
  if (const std::string problems = import::RescanProblems(done); !problems.empty()) report += "\n\n" + problems;
  // The icon is an exclamation whenever done.Complete() is false, even when the counts read as
  // success.
  host_.dialogs().ShowMessage(report, platform::MsgButtons::kOk,
                              done.Complete() ? platform::MsgIcon::kInformation : platform::MsgIcon::kExclamation,
                              " Update from files");
}

bool EditCommands::CanUndo() const {
  catalogue::Catalogue* catalogue = host_.CurrentCatalogue();
  return catalogue && catalogue->history().NextUndo();
}

bool EditCommands::CanRedo() const {
  catalogue::Catalogue* catalogue = host_.CurrentCatalogue();
  return catalogue && catalogue->history().NextRedo();
}

void EditCommands::OfferUpdateForExtendedReading() {
  if (!host_.CurrentCatalogue()) return;
  if (host_.dialogs().ShowMessage("Files imported from now on are read the extended way: their ID3v2 tags and VBR "
                                  "headers.\n\nUpdate the tracks already in the catalogue from their files now?",
                                  platform::MsgButtons::kYesNo, platform::MsgIcon::kQuestion,
                                  " Update from files") == platform::MsgAnswer::kYes) {
    // Passes true, so every track of the catalogue is read again, not only the tree's folder.
    mnuEditUpdate_Click(true);
  }
}

void EditCommands::mnuEditUndo_Click() {
  catalogue::Catalogue* catalogue = host_.CurrentCatalogue();
  // With no step to undo, the command is silent.
  if (!catalogue || !catalogue->history().NextUndo()) return;
  const Status undone = catalogue::UndoChange(*catalogue, *catalogue->history().NextUndo());
  // A refused step is dropped: it would be refused again.
  catalogue->history().Undone(undone.ok());
  ShowUndoResult(undone);
}

void EditCommands::mnuEditRedo_Click() {
  catalogue::Catalogue* catalogue = host_.CurrentCatalogue();
  if (!catalogue || !catalogue->history().NextRedo()) return;
  const Status redone = catalogue::RedoChange(*catalogue, *catalogue->history().NextRedo());
  // The outcome is handed to the history the same way as for undo.
  catalogue->history().Redone(redone.ok());
  ShowUndoResult(redone);
}

void EditCommands::ShowUndoResult(const Status& result) {
  if (!result.ok()) {
    host_.dialogs().ShowMessage(result.message(), platform::MsgButtons::kOk, platform::MsgIcon::kExclamation);
    return;
  }
  // The tree and the list as the catalogue is now, on the folder shown before.
  const std::string shown = FolderTree::KeyOf(browser_.tree()->currentItem());
  browser_.FillFolderTree();
  // An empty key, or one no longer found (for example after a redone delete removed that folder),
  // falls back to the first top-level node. An empty tree selects nothing, and the list is then
  // cleared.
  if (QTreeWidgetItem* node = shown.empty() ? nullptr : browser_.tree()->FindNode(shown)) {
    browser_.SelectNode(node);
  } else if (browser_.tree()->topLevelItemCount() > 0) {
    browser_.SelectNode(browser_.tree()->topLevelItem(0));
  }
  browser_.ShowSelectedFolder();
}

void EditCommands::mnuEditInsert_Click() {
  frmInsert dialog(host_.CurrentCatalogue(), host_.dialogs(), window_);
  // Nothing more happens unless the dialog was accepted and reports an inserted folder.
  if (dialog.exec() != QDialog::Accepted || !dialog.inserted()) return;
  const frmInsert::Inserted& added = *dialog.inserted();
  browser_.InsertTreeItem(added.kind, added.id, added.parentId, added.name);
  // The list shows the new folder at once when it shows the folder above it.
  FolderRef parent;
  // An artist's parent is a category and an album's parent is an artist. For any other kind,
  // parent keeps its default kind of kNone and the list is left alone.
  if (added.kind == FolderKind::kArtist) parent = FolderRef{FolderKind::kCategory, added.parentId};
  if (added.kind == FolderKind::kAlbum) parent = FolderRef{FolderKind::kArtist, added.parentId};
  if (parent.kind != FolderKind::kNone && browser_.ShownFolder == parent) browser_.ShowSelectedFolder();
}

}  // namespace trackwise::browser
