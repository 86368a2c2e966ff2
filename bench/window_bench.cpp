// trackwise-bench window: how long the window program takes to start, from
// the moment it is started to the folder tree and the status bar shown and
// the program idle, on a large catalogue and on an empty one (offscreen).
// Each start is a process of its own (this program, as "window-child"),
// started with a settings file that names the catalogue; it answers with
// the monotonic clock at the moment its event loop first goes idle with the
// catalogue open.
#include <time.h>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QTimer>
#include <QTreeWidget>
#include <cstdio>
#include <filesystem>

#include "app/entry.h"
#include "app/frm_main.h"
#include "app/single_instance.h"
#include "bench.h"
#include "browser/folder_tree.h"
#include "catalogue/catalogue.h"
#include "platform/captured_run.h"
#include "platform/qt_dialogs.h"
#include "platform/qt_settings_store.h"
#include "synthetic_catalogue.h"

namespace trackwise::bench {

namespace {

std::int64_t MonotonicNs() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return std::int64_t{now.tv_sec} * 1000000000 + now.tv_nsec;
}

// Milliseconds from the start of a window program on `settings` to its
// answer, or a negative number when it gave none or showed fewer than
// `categories` categories.
double StartMs(const std::string& settings, const std::string& runtime, int categories) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  const std::int64_t started = MonotonicNs();
  auto run = platform::RunCaptured("/proc/self/exe", {"window-child", settings}, std::chrono::seconds(120), 4096);
  if (!run.ok() || run->code != 0 || run->signalled) return -1;
  long long ready = 0;
  int shown = 0;
  if (std::sscanf(run->out.c_str(), "READY %lld %d", &ready, &shown) != 2 || shown < categories) return -1;
  return static_cast<double>(ready - started) / 1e6;
}

double MedianStartMs(const std::string& catalogue, const std::string& dir, int runs, int categories) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    // Fresh settings each time: the catalogue named, nothing else.
    const std::string settings = dir + "/settings-" + std::to_string(i) + ".conf";
    std::filesystem::remove(settings);
    {
      platform::QtSettingsStore store(QString::fromStdString(settings));
      store.Write("General", "Database", catalogue);
      store.Flush();
    }
    const double ms = StartMs(settings, dir, categories);
    if (ms < 0) return -1;
    times.push_back(ms);
  }
  return Median(times);
}

}  // namespace

int WindowBench(const std::vector<std::string>& args) {
  const CatalogueShape shape = ShapeFor(IntOption(args, "--tracks", 1000000));
  const std::string large = SyntheticCatalogue(shape);
  const std::string dir = CacheDir() + "/window";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  std::filesystem::permissions(dir, std::filesystem::perms::owner_all);
  const std::string empty = dir + "/empty.mdb";
  if (!catalogue::Catalogue::Create(empty).ok()) return 1;
  {
    // Qt needs an application for the settings store of the parent too.
    int argc = 1;
    char name[] = "trackwise-bench";
    char* argv[] = {name, nullptr};
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QCoreApplication application(argc, argv);
    const int runs = static_cast<int>(IntOption(args, "--runs", 5));
    const double emptyMs = MedianStartMs(empty, dir, runs, 0);
    const double largeMs = MedianStartMs(large, dir, runs, shape.categories);
    if (emptyMs < 0 || largeMs < 0) {
      std::fprintf(stderr, "trackwise-bench: the window program gave no answer\n");
      return 1;
    }
    Report("catalogue_tracks", static_cast<double>(shape.tracks()), "tracks");
    Report("window_start_ms", largeMs, "ms");
    Report("window_start_empty_ms", emptyMs, "ms");
    Report("window_start_ratio", largeMs / emptyMs, "x");
  }
  std::filesystem::remove_all(dir);
  return 0;
}

// The window program as main() starts it, on the settings file given; it
// prints "READY <monotonic ns> <categories in the tree>" when its event loop first goes idle with the
// catalogue open and the folder tree and the status bar shown, then ends.
int WindowChild(const std::vector<std::string>& args) {
  if (args.size() != 1) return 2;
  int argc = 1;
  char name[] = "trackwise";
  char* argv[] = {name, nullptr};
  QApplication application(argc, argv);
  QApplication::setApplicationName("Trackwise");
  QApplication::setOrganizationName("Trackwise");
  QApplication::setQuitOnLastWindowClosed(false);
  platform::QtDialogs dialogs;
  app::SingleInstance instance;
  if (app::RefuseSecondInstance(instance, dialogs)) return 1;
  platform::QtSettingsStore store(QString::fromStdString(args[0]));
  auto window = app::ShowMainWindow(instance, dialogs, store);
  dialogs.setParent(window.get());
  window->setEndProgram([] {});
  bool answered = false;
  QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, [&] {
    if (answered || !window->CurrentCatalogue() || !window->isVisible() || !window->sbStatusBar->isVisible()) return;
    answered = true;
    std::printf("READY %lld %d\n", static_cast<long long>(MonotonicNs()), window->tvTreeView->topLevelItemCount());
    std::fflush(stdout);
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
  });
  const int status = QApplication::exec();
  window->close();
  return answered ? status : 1;
}

}  // namespace trackwise::bench
