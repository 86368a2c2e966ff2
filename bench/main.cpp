// trackwise-bench: speed and memory figures, one "BENCH name value unit" line
// per figure.
#include <cstdio>

#include "bench.h"
#include <cstdlib>
#include <string>
#include <vector>

namespace trackwise::bench {
int CatalogueBench(const std::vector<std::string>& args);
int BrowseBench(const std::vector<std::string>& args);
int ImportBench(const std::vector<std::string>& args);
int PlayBench(const std::vector<std::string>& args);
int EditBench(const std::vector<std::string>& args);
int FindBench(const std::vector<std::string>& args);
int ConvertBench(const std::vector<std::string>& args);
int WindowBench(const std::vector<std::string>& args);
// Never chosen by hand: the window area starts this program again with "window-child" and a
// settings file, which is why it is dispatched but left out of the usage text.
int WindowChild(const std::vector<std::string>& args);
}

namespace {
int Run(const std::string& area, const std::vector<std::string>& rest);
}

int main(int argc, char* argv[]) {
  // The bench runs from the build tree, where the Jet reader helper is not in
  // ../libexec/trackwise/ of this program.
  ::setenv("TRACKWISE_JET_READER", TRACKWISE_JET_READER_BUILT, 0);
  // argv[0] is dropped, so args[0] is the area and everything after it goes to that area's bench.
  const std::vector<std::string> args(argv + 1, argv + argc);
  const std::string area = args.empty() ? "" : args[0];
  // An empty args takes end()..end() so begin() + 1 is never formed past the end; for
  // "trackwise-bench play --tracks 5000" area is "play" and rest is {"--tracks", "5000"}.
  const std::vector<std::string> rest(args.empty() ? args.end() : args.begin() + 1, args.end());
  // A status of 0 or more means the area exists; its own failure or any Check that failed during
  // the run turns the exit code into 1.
  if (const int status = Run(area, rest); status >= 0) {
    // A figure whose work did not happen is no figure.
    return status == 0 && trackwise::bench::AllChecksHeld() ? 0 : 1;
  }
  // Reached only when Run found no area, including no argument at all.
  std::fprintf(
      stderr,
      "Usage: trackwise-bench AREA [OPTIONS]\n"
      "  catalogue [--tracks N]   open, walk and search a catalogue of N tracks (1000000)\n"
      "  browse [--tracks N]      fill the folder tree and the track list (offscreen widgets)\n"
      "  import [DIR] [--cold-dir DIR] [--no-cold] [--extended | --all-formats]\n"
      "                           import 100,000 MP3 files beside the floor (DIR: /dev/shm/trackwise-bench);\n"
      "                           as root, also from a cold disk cache (--cold-dir: /var/tmp/trackwise-bench);\n"
      "                           --extended: files with ID3v2.3 tags, read the extended way;\n"
      "                           --all-formats: tagged FLAC, Ogg, Opus, M4A, WAV and AIFF files, every format taken\n"
      "  play [--tracks N]        collect and write the playlist of an expanded category, artist, album\n"
      "  edit [--tracks N]        delete a category and 1,000 listed tracks, compact (on a copy)\n"
      "  find [--tracks N]        build the search index of a copy and time searches\n"
      "  convert [--tracks N]     convert the largest Jet fixture, repeated to N tracks (20000),\n"
      "                           beside mdb-export of the same tables\n"
      "  window [--tracks N] [--runs K]\n"
      "                           start the window program (offscreen) on that catalogue and on an empty one\n");
  // No area or "--help" asks for the usage and so exits 0; a misspelt area exits 1.
  return area.empty() || area == "--help" ? 0 : 1;
}

namespace {

// The area's exit status, or -1 for no such area.
int Run(const std::string& area, const std::vector<std::string>& rest) {
  // Areas are matched by exact string; each gets only the arguments after the area name.
  if (area == "catalogue") return trackwise::bench::CatalogueBench(rest);
  if (area == "browse") return trackwise::bench::BrowseBench(rest);
  if (area == "import") return trackwise::bench::ImportBench(rest);
  if (area == "play") return trackwise::bench::PlayBench(rest);
  if (area == "edit") return trackwise::bench::EditBench(rest);
  if (area == "find") return trackwise::bench::FindBench(rest);
  if (area == "convert") return trackwise::bench::ConvertBench(rest);
  if (area == "window") return trackwise::bench::WindowBench(rest);
  if (area == "window-child") return trackwise::bench::WindowChild(rest);
  // Every area status is 0 or more, so -1 cannot be mistaken for an area's result.
  return -1;
}

}  // namespace
