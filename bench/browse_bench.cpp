// trackwise-bench browse: the main window's folder tree and track list on a
// large catalogue, with real widgets on the offscreen platform.
#include <QApplication>
#include <QTreeWidget>
#include <cstdlib>
#include <filesystem>

#include "app/frm_main.h"
#include "bench.h"
#include "browser/browser.h"
#include "browser/folder_tree.h"
#include "platform/scripted_dialogs.h"
#include "platform/settings_store.h"
#include "synthetic_catalogue.h"

namespace trackwise::bench {

namespace {

// Runs `work`, then lets the window paint; returns the milliseconds of both.
template <class Work>
double TimeWithPaint(Work work) {
  const Stopwatch watch;
  work();
  QApplication::processEvents();
  return watch.Ms();
}

}  // namespace

int BrowseBench(const std::vector<std::string>& args) {
  const CatalogueShape shape = ShapeFor(IntOption(args, "--tracks", 1000000));
  const std::string path = SyntheticCatalogue(shape);
  Report("catalogue_tracks", static_cast<double>(shape.tracks()), "tracks");

  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  int argc = 1;
  char name[] = "trackwise-bench";
  char* argv[] = {name, nullptr};
  QApplication application(argc, argv);

  platform::ScriptedDialogs dialogs;
  platform::MemorySettingsStore store;
  // The first activation opens an empty catalogue of the bench's own (never
  // the first start's, which would be made in the user's folders); the one
  // measured is opened after.
  const std::string empty = CacheDir() + "/browse-empty.mdb";
  std::filesystem::remove(empty);
  if (!catalogue::Catalogue::Create(empty).ok()) return 1;
  store.Write("General", "Database", empty);
  app::frmMain window(dialogs, store);
  window.setEndProgram([] {});
  window.Form_Load();
  window.show();
  QApplication::processEvents();
  const double rssBefore = ResidentMiB();

  window.current().DatabasePath = path;
  if (!catalogue::LoadDatabase(window.current(), window).ok()) {
    std::fprintf(stderr, "trackwise-bench: cannot load %s\n", path.c_str());
    return 1;
  }
  browser::Browser& browser = window.browser();
  Report("refresh_ms", TimeWithPaint([&] { window.mnuViewRefresh_Click(); }), "ms");

  // Every category, artist and album holds the same number of entries in the
  // generated catalogue; take ones from the middle.
  const std::int64_t category = (shape.categories + 1) / 2;
  const std::int64_t artist = (category - 1) * shape.artistsPerCategory + shape.artistsPerCategory / 2;
  const std::int64_t album = (artist - 1) * shape.albumsPerArtist + shape.albumsPerArtist / 2;
  Report("show_category_ms", TimeWithPaint([&] { browser.ShowFolder(category, -1, -1); }), "ms");
  Report("show_category_entries", browser.FoldersShown + browser.TracksShown, "entries");
  Check(browser.FoldersShown == shape.artistsPerCategory, "the category lists its artists");
  Report("show_artist_ms", TimeWithPaint([&] { browser.ShowFolder(category, artist, -1); }), "ms");
  Report("show_album_ms", TimeWithPaint([&] { browser.ShowFolder(category, artist, album); }), "ms");
  Report("show_album_entries", browser.FoldersShown + browser.TracksShown, "entries");
  Check(browser.TracksShown == shape.tracksPerAlbum, "the album lists its tracks");
  Report("rss_after_show_mb", ResidentMiB(), "MiB");

  // Opening every category's artists in the tree, as a user expanding the
  // whole first level would.
  Report("expand_all_categories_ms", TimeWithPaint([&] {
           for (int i = 0; i < window.tvTreeView->topLevelItemCount(); ++i) {
             window.tvTreeView->topLevelItem(i)->setExpanded(true);
           }
         }),
         "ms");
  Report("rss_mb", ResidentMiB(), "MiB");
  Report("rss_added_by_catalogue_mb", ResidentMiB() - rssBefore, "MiB");
  return 0;
}

}  // namespace trackwise::bench
