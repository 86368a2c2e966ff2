// trackwise-bench edit: deleting a category and a selection of tracks through
// the main window (offscreen), and compacting the catalogue beside a plain
// VACUUM INTO of the same file.
#include <sqlite3.h>

#include <QApplication>
#include <QTreeWidget>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "app/frm_main.h"
#include "bench.h"
#include "browser/browser.h"
#include "browser/edit_commands.h"
#include "browser/folder_tree.h"
#include "browser/track_list_view.h"
#include "catalogue/file_commands.h"
#include "platform/scripted_dialogs.h"
#include "platform/settings_store.h"
#include "synthetic_catalogue.h"

namespace trackwise::bench {

namespace {

bool Exec(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  const bool ok = sqlite3_open(path.c_str(), &db) == SQLITE_OK &&
                  sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
  if (!ok) std::fprintf(stderr, "trackwise-bench: %s\n", sqlite3_errmsg(db));
  sqlite3_close(db);
  return ok;
}

// The one number a query gives, -1 when it cannot be asked.
std::int64_t Count(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  sqlite3_stmt* stmt = nullptr;
  std::int64_t count = -1;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
      sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW) {
    count = sqlite3_column_int64(stmt, 0);
  }
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return count;
}

// Milliseconds of a plain VACUUM INTO of `path` into a new file.
double PlainVacuumMs(const std::string& path, const std::string& into) {
  std::filesystem::remove(into);
  const Stopwatch watch;
  Exec(path, "VACUUM INTO '" + into + "'");
  const double ms = watch.Ms();
  std::filesystem::remove(into);
  return ms;
}

}  // namespace

int EditBench(const std::vector<std::string>& args) {
  const CatalogueShape shape = ShapeFor(IntOption(args, "--tracks", 1000000));
  const std::string source = SyntheticCatalogue(shape);
  Report("catalogue_tracks", static_cast<double>(shape.tracks()), "tracks");
  // Deletes change the file: work on a copy, with 1,000 tracks of its own in
  // the first category.
  const std::string work = CacheDir() + "/edit-work.mdb";
  std::filesystem::copy_file(source, work, std::filesystem::copy_options::overwrite_existing);
  if (!Exec(work,
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) "
            "INSERT INTO Track SELECT 2000000 + i, 1, -1, -1, printf('Loose %04d', i), '/loose/', "
            "printf('%04d.mp3', i), 0, 128, '03:00' FROM n")) {
    return 1;
  }

  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  int argc = 1;
  char name[] = "trackwise-bench";
  char* argv[] = {name, nullptr};
  QApplication application(argc, argv);
  {
    platform::ScriptedDialogs dialogs;
    platform::MemorySettingsStore store;
    // The window's first activation opens the catalogue of the settings: it
    // must be this one, not the first start's own.
    store.Write("General", "Database", work);
    app::frmMain window(dialogs, store);
    window.setEndProgram([] {});
    window.Form_Load();
    window.Form_Activate();
    window.show();
    // The Edit commands act on the pane that has the focus: the window must
    // be the active one for the focus to be set.
    QApplication::setActiveWindow(&window);
    if (!window.CurrentCatalogue() || window.CurrentCatalogue()->path() != work) {
      std::fprintf(stderr, "trackwise-bench: cannot load %s\n", work.c_str());
      return 1;
    }
    window.mnuViewRefresh_Click();
    browser::Browser& browser = window.browser();

    // The first category's list: its 100 artists, then its 1,000 tracks.
    window.tvTreeView->setCurrentItem(window.tvTreeView->FindNode("C 1"));
    browser.ShowFolder(1, -1, -1);
    browser::TrackListView* list = window.lvListView;
    for (int row = 0; row < list->EntryCount(); ++row) {
      if (!list->EntryAt(row).IsFolder()) list->SelectRow(row, false);
    }
    list->view()->setFocus();
    QApplication::processEvents();
    Check(list->EntryCount() == shape.artistsPerCategory + 1000, "the first category's list holds " +
                                                                    std::to_string(list->EntryCount()) + " entries");
    Stopwatch tracks;
    window.mnuEditDelete_Click();
    QApplication::processEvents();
    Report("delete_tracks_ms", tracks.Ms(), "ms");
    Report("delete_tracks_list_left", list->EntryCount(), "entries");
    Check(list->EntryCount() == shape.artistsPerCategory, "the list's artists are all that is left of it");
    Check(Count(work, "SELECT count(*) FROM Track WHERE TrackID > 2000000") == 0, "the 1,000 tracks are deleted");

    // A category of 10,000 tracks from the middle, through the question.
    const std::string key = "C " + std::to_string((shape.categories + 1) / 2);
    window.tvTreeView->setCurrentItem(window.tvTreeView->FindNode(key));
    window.tvTreeView->setFocus();
    QApplication::processEvents();
    dialogs.AnswerMessage(platform::MsgAnswer::kYes);
    Stopwatch category;
    window.mnuEditDelete_Click();
    QApplication::processEvents();
    Report("delete_category_ms", category.Ms(), "ms");
    const std::string middle = std::to_string((shape.categories + 1) / 2);
    Check(Count(work, "SELECT count(*) FROM Track WHERE CategoryID = " + middle) == 0 &&
              Count(work, "SELECT count(*) FROM Category WHERE CategoryID = " + middle) == 0,
          "the category " + middle + " and its tracks are deleted");
  }

  // Compaction beside the plain copy, each twice, the better time of each.
  const std::string plain = CacheDir() + "/edit-plain.mdb";
  double plainMs = PlainVacuumMs(work, plain);
  double compactMs = 1e300;
  for (int i = 0; i < 2; ++i) {
    const Stopwatch watch;
    const Status status = catalogue::CompactCatalogue(work);
    if (!status.ok()) {
      std::fprintf(stderr, "trackwise-bench: %s\n", status.message().c_str());
      return 1;
    }
    compactMs = std::min(compactMs, watch.Ms());
    plainMs = std::min(plainMs, PlainVacuumMs(work, plain));
  }
  Report("compact_s", compactMs / 1000, "s");
  Report("plain_vacuum_into_s", plainMs / 1000, "s");
  Report("compact_ratio", compactMs / plainMs, "x");
  std::filesystem::remove(work);
  return 0;
}

}  // namespace trackwise::bench
