// The deletes and renames made in a catalogue while it is open, so that
// Edit, Undo can put back what they took or changed (the same rows with the
// same identifiers in the same folders, or the old name), and Edit, Redo can
// make them again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/recordset.h"
#include "catalogue/schema.h"
#include "common/status.h"

namespace trackwise::catalogue {

class Catalogue;

struct Change {
  // Rows as Recordset::RowsMatching gives them: the fields, then the row ID.
  struct Rows {
    Table table;
    std::vector<Row> rows;
  };
  // Put back in this order: folders before what is filed in them.
  std::vector<Rows> deleted;

  struct Renamed {
    Table table;
    std::int64_t rowid = 0;
    std::string field;
    Value before, after;
  };
  std::optional<Renamed> renamed;
};

inline constexpr const char* kUndoRefused =
    "The catalogue was changed since, by another program: the last delete or rename cannot be undone.";
inline constexpr const char* kUndoDuplicate =
    "What the last delete took is in the catalogue again (imported since): putting it back would catalogue it "
    "twice. Nothing was changed.";
inline constexpr const char* kRedoRefused =
    "The catalogue was changed since, by another program: the delete or rename cannot be made again.";

// Puts back what `change` took or changed, in one transaction, and re-queries
// the sorted snapshots. Refused with kUndoRefused (and nothing changed) when
// the catalogue no longer is as the change left it: a row to put back whose
// row ID or identifier is taken meanwhile, a renamed row gone or renamed
// again; with kUndoDuplicate when what a row stands for is catalogued again
// (a track's file, a folder's name in its parent).
Status UndoChange(Catalogue& catalogue, const Change& change);

// Makes an undone `change` again: deletes the rows put back, or gives the
// row its new name again, in one transaction, and re-queries the sorted
// snapshots. Refused with kRedoRefused (and nothing changed) when a row is
// no longer exactly as the undo left it.
Status RedoChange(Catalogue& catalogue, const Change& change);

// The changes that can be undone (the newest last, at most kSteps) and those
// undone that can be made again. A new change empties the redo list.
class ChangeHistory {
 public:
  static constexpr std::size_t kSteps = 20;

  void Remember(Change change);
  const Change* NextUndo() const { return undo_.empty() ? nullptr : &undo_.back(); }
  const Change* NextRedo() const { return redo_.empty() ? nullptr : &redo_.back(); }
  // The change of NextUndo() was undone (it moves to the redo list), or was
  // refused (it is dropped: it would be refused again).
  void Undone(bool done);
  // The same for NextRedo().
  void Redone(bool done);
  void Clear();
  // Called after every change of the lists.
  void SetObserver(std::function<void()> observer) { observer_ = std::move(observer); }

 private:
  void Changed() const {
    if (observer_) observer_();
  }

  std::deque<Change> undo_, redo_;
  std::function<void()> observer_;
};

}  // namespace trackwise::catalogue
