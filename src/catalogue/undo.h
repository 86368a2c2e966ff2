// The last delete or rename of a catalogue, kept while the catalogue is
// open, so that Edit, Undo can put back what it took or changed: the same
// rows with the same identifiers in the same folders, or the old name.
#pragma once

#include <cstdint>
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

// Puts back what `change` took or changed, in one transaction, and re-queries
// the sorted snapshots. Refused with kUndoRefused (and nothing changed) when
// the catalogue no longer is as the change left it: a row to put back whose
// row ID or identifier is taken meanwhile, a renamed row gone or renamed
// again.
Status UndoChange(Catalogue& catalogue, const Change& change);

}  // namespace trackwise::catalogue
