// trackwise-cli info FILE [--extended]: what the track information dialog shows.
#include <sys/stat.h>

#include "cli/command.h"
#include "common/text.h"
#include "import/track_info.h"

namespace trackwise::cli {

namespace {

class InfoCommand : public Command {
 public:
  std::string name() const override { return "info"; }
  std::string usage() const override { return "info FILE [--extended]"; }
  std::string description() const override {
    return "Print an MP3 file's ID3v1 tag and MPEG header line, as the information dialog shows them; with "
           "--extended, its ID3v2, APE or ID3v1 tags and the average bitrate and play time of its stream, and for "
           "a FLAC, Ogg Vorbis, Opus, M4A/MP4, AAC, WAV or AIFF file (by its name's extension) its format, "
           "channels, sample rate, bitrate, time and tags.";
  }
  // Accepts exactly one plain argument and reads --extended as a flag. The track is read only
  // after the path proves to be a regular file. Six lines are always printed, and four more follow
  // when the result is extended.
  int Execute(const Arguments& given, std::ostream& out, std::ostream& err) override {
    const std::vector<std::string>& args = given.plain;
    const bool extended = given.Has("--extended");
    if (args.size() != 1) {
      return UsageError(err);
    }
    struct stat st {};
    // A failed stat counts as missing, and so does a directory, FIFO or device. Either case exits
    // with 1 before the file is opened for reading.
    if (::stat(args[0].c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
      err << "trackwise-cli: " << args[0] << ": no such file\n";
      return 1;
    }
    const import::TrackInfo info = import::ReadTrackInfo(args[0], ".", extended);
    // A reading problem goes to err but does not stop the printing, and the exit status stays 0
    // even then.
    if (!info.problem.ok()) err << "trackwise-cli: " << args[0] << ": " << info.problem.message() << "\n";
    // Tag texts come from the file: printed with their control characters escaped.
    out << "Song: " << EscapeControls(info.Song) << "\n"
        << "Artist: " << EscapeControls(info.Artist) << "\n"
        << "Album: " << EscapeControls(info.Album) << "\n"
        << "Comment: " << EscapeControls(info.Comment) << "\n"
        << "Year: " << EscapeControls(info.Year) << "\n"
        << "MPEG Info: " << info.MP3Info << "\n";
    // The extra lines follow the result's own extended field rather than the flag that was passed
    // in.
    if (info.extended) {
      out << "Track: " << EscapeControls(info.Track) << "\n"
          << "Genre: " << EscapeControls(info.Genre) << "\n"
          << "Tags: " << info.Tags << "\n"
          << "Format: " << info.Format << "\n";
    }
    return 0;
  }
};

}  // namespace

std::unique_ptr<Command> MakeInfoCommand() { return std::make_unique<InfoCommand>(); }

}  // namespace trackwise::cli
