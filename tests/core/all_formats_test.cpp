// The other formats of a collection: files of each made with ffmpeg
// (scripts/make-test-corpus.sh writes what ffprobe finds in each to
// expected.tsv), damaged and mislabelled ones, and imports that take them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/text.h"
#include "import/catalogue_import.h"
#include "import/extended_reader.h"
#include "import/import_walk.h"
#include "support/cli_run.h"
#include "support/import_fixture.h"
#include "support/temp_dir.h"

namespace trackwise::import {
namespace {

namespace fs = std::filesystem;

// TRACKWISE_TEST_DATA comes from the build; the trailing slash lets file names be appended
// directly.
const std::string kFormats = std::string(TRACKWISE_TEST_DATA) + "/formats/";

// One row of expected.tsv as ffprobe reported it; track stays 0 when the file has no track number.
struct Probed {
  std::string file;
  double seconds = 0;
  int kbps = 0;
  std::string title;
  std::int64_t track = 0;
};

// The heading line is skipped, each line is split on tabs, and resize(5) pads short rows with
// empty cells so a missing track column reads as 0.
std::vector<Probed> Expected() {
  std::ifstream in(kFormats + "expected.tsv");
  std::vector<Probed> rows;
  std::string line;
  std::getline(in, line);  // the heading
  while (std::getline(in, line)) {
    std::vector<std::string> cells;
    std::stringstream split(line);
    for (std::string cell; std::getline(split, cell, '\t');) cells.push_back(cell);
    cells.resize(5);
    rows.push_back({cells[0], std::stod(cells[1]), std::stoi(cells[2]), cells[3],
                    cells[4].empty() ? 0 : std::stoll(cells[4])});
  }
  return rows;
}

// Reads the whole file as raw bytes; a file that cannot be opened gives an empty string.
std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The corpus must hold exactly 16 files, so an added or lost file fails here first. Time may
// differ by up to one second and bitrate by a tenth, so 128 kbps passes anywhere from 115.2 to
// 140.8. A file with a title must name the kind of tag it came from, and one without a title must
// name none.
TEST(AllFormats, EveryFileGivesFfprobesTimeBitrateTitleAndNumber) {
  const std::vector<Probed> expected = Expected();
  ASSERT_EQ(expected.size(), 16u);
  for (const Probed& e : expected) {
    SCOPED_TRACE(e.file);
    const ExtendedInfo info = ReadExtendedInfo(kFormats + e.file);
    EXPECT_EQ(info.refused, "");
    EXPECT_TRUE(info.audio);
    EXPECT_NEAR(info.playSeconds, e.seconds, 1.0);
    // ffprobe counts the container in; the files are short, so allow a tenth.
    EXPECT_NEAR(info.bitrateKbps, e.kbps, e.kbps * 0.1);
    EXPECT_EQ(info.title, e.title);
    EXPECT_EQ(info.track, e.track);
    EXPECT_GT(info.sampleRateHz, 0);
    EXPECT_TRUE(info.tags.empty() == e.title.empty()) << info.tags;
  }
  // Checks beyond the table: format names, the tag kind of each container, and non-Latin text read
  // back from Vorbis comments.
  const ExtendedInfo opus = ReadExtendedInfo(kFormats + "opus_64.opus");
  EXPECT_EQ(opus.format, "Opus");
  EXPECT_EQ(opus.artist, "Оркестр");
  EXPECT_EQ(opus.album, "日本の歌");
  EXPECT_EQ(opus.tags, "Vorbis comment");
  const ExtendedInfo flac = ReadExtendedInfo(kFormats + "flac_24_96.flac");
  EXPECT_EQ(flac.bitsPerSample, 24);
  EXPECT_EQ(flac.sampleRateHz, 96000);
  EXPECT_EQ(ReadExtendedInfo(kFormats + "pcm.wav").tags, "RIFF INFO");
  EXPECT_EQ(ReadExtendedInfo(kFormats + "alac.m4a").format, "MP4 (ALAC)");
  EXPECT_EQ(ReadExtendedInfo(kFormats + "aac_cbr.m4a").format, "MP4 (AAC)");
  EXPECT_EQ(ReadExtendedInfo(kFormats + "pcm.aiff").tags, "ID3v2.4");
  EXPECT_EQ(ReadExtendedInfo(kFormats + "adts.aac").tags, "ID3v2.4");
  // FLAC in Ogg, which ffmpeg writes for ".oga": read, not refused.
  const ExtendedInfo oggFlac = ReadExtendedInfo(kFormats + "flac_in_ogg.oga");
  EXPECT_EQ(oggFlac.format, "Ogg FLAC");
  EXPECT_EQ(oggFlac.tags, "Vorbis comment");
  EXPECT_EQ(oggFlac.sampleRateHz, 44100);
}

// Only the last extension counts, in any letter case; a name without a dot, an empty extension, or
// an unsupported extension gives no format.
TEST(AllFormats, ExtensionsNameTheFormatInAnyLetterCase) {
  const std::pair<const char*, std::optional<AudioFormat>> names[] = {
      {"a.mp3", AudioFormat::kMpeg}, {"a.FLAC", AudioFormat::kFlac}, {"a.Ogg", AudioFormat::kOgg},
      {"a.oga", AudioFormat::kOgg},  {"a.opus", AudioFormat::kOpus}, {"a.M4A", AudioFormat::kMp4},
      {"a.mp4", AudioFormat::kMp4},  {"a.aac", AudioFormat::kAac},   {"a.WAV", AudioFormat::kWav},
      {"a.aif", AudioFormat::kAiff}, {"a.AIFF", AudioFormat::kAiff}, {"a.flac.txt", std::nullopt},
      {"flac", std::nullopt},        {"a.", std::nullopt},           {"a.wma", std::nullopt}};
  for (const auto& [name, format] : names) EXPECT_EQ(AudioFormatOfName(name), format) << name;
}

// Each case feeds bytes under a declared format that does not match them. The reader must refuse
// with that format's message and report no audio; empty input is refused the same way.
TEST(AllFormats, ContentThatIsNotWhatTheNameSaysIsRefused) {
  const std::string vorbis = Bytes(kFormats + "vorbis_q3.ogg");
  const std::string mp3 = Bytes(std::string(TRACKWISE_TEST_DATA) + "/mp3/id3v23_cbr.mp3");
  const std::string wav = Bytes(kFormats + "pcm.wav");
  const struct {
    std::string bytes;
    AudioFormat as;
    const char* refused;
  } cases[] = {
      {vorbis, AudioFormat::kFlac, "the content is not FLAC"},
      {mp3, AudioFormat::kWav, "the content is not WAV"},
      {wav, AudioFormat::kMp4, "the content is not MP4 (AAC)"},
      {wav, AudioFormat::kAac, "the content is not AAC"},
      {vorbis, AudioFormat::kAiff, "the content is not AIFF"},
      {"", AudioFormat::kOpus, "the content is not Opus"},
  };
  for (const auto& c : cases) {
    const ExtendedInfo info = ReadExtendedInfoFromBytes(c.bytes, c.as);
    EXPECT_EQ(info.refused, c.refused);
    EXPECT_FALSE(info.audio);
  }
  // Ogg is Ogg: Vorbis under an Opus name is read as what it is.
  EXPECT_EQ(ReadExtendedInfoFromBytes(vorbis, AudioFormat::kOpus).format, "Ogg Vorbis");
  EXPECT_EQ(ReadExtendedInfo(kFormats + "not_really.flac").refused, "the content is not FLAC");
  EXPECT_EQ(ReadExtendedInfo(kFormats + "video.mp4").refused, "a video, not an audio file");
}

// Every file of the corpus cut short, with its middle turned to garbage, and
// with every 32-bit size near its start made to lie: whatever is read is
// clean text and sane numbers (under the sanitizers of the fuzz build too).
TEST(AllFormats, DamagedFilesGiveWhatCanBeRead) {
  // Every corpus file has a known extension, so the optional format is dereferenced without a
  // check.
  for (const Probed& e : Expected()) {
    SCOPED_TRACE(e.file);
    const std::string whole = Bytes(kFormats + e.file);
    const AudioFormat format = *AudioFormatOfName(e.file);
    // Three cuts: the first 100 bytes, the first half, and the whole length with every byte after
    // the first four overwritten by one filler byte.
    std::vector<std::string> damaged = {whole.substr(0, 100), whole.substr(0, whole.size() / 2),
                                        whole.substr(0, 4) + std::string(whole.size() - 4, '\xFF')};
    std::string garbled = whole;
    // The middle third gets bytes computed from their index; a 300-byte file has bytes 100 to 199
    // replaced.
    for (std::size_t i = garbled.size() / 3; i < garbled.size() * 2 / 3; ++i) garbled[i] = static_cast<char>(i * 31);
    damaged.push_back(garbled);
    // One variant for each 4-byte aligned offset from 4 while four bytes still fit within the
    // first 256 bytes, or within the file if it is shorter. A long file gets offsets 4 to 252,
    // which makes 63 variants. The first four bytes are left as they were.
    for (std::size_t at = 4; at + 4 <= std::min<std::size_t>(whole.size(), 256); at += 4) {
      std::string lying = whole;
      lying.replace(at, 4, "\x7F\xFF\xFF\xF0", 4);
      damaged.push_back(lying);
    }
    for (const std::string& bytes : damaged) {
      const ExtendedInfo info = ReadExtendedInfoFromBytes(bytes, format);
      // Damaged input may yield any values, so only the shape is checked: every text field is
      // valid UTF-8 and no number is negative.
      for (const std::string* text : {&info.title, &info.artist, &info.album, &info.comment, &info.genre}) {
        EXPECT_TRUE(IsValidUtf8(*text));
      }
      EXPECT_GE(info.playSeconds, 0);
      EXPECT_GE(info.bitrateKbps, 0);
    }
  }
}

// With no title in the info, the title is the file name without its last extension in any case. 61
// seconds prints as "01:01".
TEST(AllFormats, AnUntaggedFileIsNamedByItsNameWithoutTheExtension) {
  ExtendedInfo info;
  info.audio = true;
  info.bitrateKbps = 1411;
  info.playSeconds = 61;
  EXPECT_EQ(ExtendedTrackFields("01 - Song.flac", info).title, "01 - Song");
  EXPECT_EQ(ExtendedTrackFields("x.AIFF", info).title, "x");
  EXPECT_EQ(ExtendedTrackFields("x.aif", info).time, "01:01");
  EXPECT_EQ(ExtendedTrackFields("01 - Song.mp3", info).title, "01 - Song");
}

// Copy takes a bare name from the formats directory and a name containing a slash as a path as
// given.
class AllFormatsImportTest : public test::ImportFixture {
 protected:
  void Copy(const std::string& file, const std::string& to) {
    CopyFile(file.find('/') == std::string::npos ? kFormats + file : file, to);
  }
  // Nine files under one album: mixed-case extensions, an untagged WAV whose title must come from
  // its name, a FLAC-named file that is not FLAC, and one MP3.
  void Fill() {
    Copy("flac_16_44.flac", "Rock/Band/Live/01.flac");
    Copy("opus_64.opus", "Rock/Band/Live/02.OPUS");
    Copy("aac_vbr.m4a", "Rock/Band/Live/03.m4a");
    Copy("pcm_notag.wav", "Rock/Band/Live/04 - Untitled.wav");
    Copy("adts.aac", "Rock/Band/Live/05.aac");
    Copy("pcm.aiff", "Rock/Band/Live/06.aiff");
    Copy("vorbis_q6.oga", "Rock/Band/Live/07.oga");
    Copy("not_really.flac", "Rock/Band/Live/08.flac");
    Copy(std::string(TRACKWISE_TEST_DATA) + "/mp3/vbr_xing.mp3", "Rock/Band/Live/09.mp3");
  }
};

// The first run, without SetAllFormats, sees only the MP3. Its tracks are then deleted and the
// catalogue reopened so the second run adds everything afresh. That run sees all nine files, adds
// eight, and lists the mislabelled one with its reason; 07.oga, per its row, is titled by its
// name, and the refused file has no row.
TEST_F(AllFormatsImportTest, TheOptionTakesEveryFormatAndCountsAMislabelledFile) {
  Fill();
  {
    ImportWalker walker(*catalogue, sink);
    walker.Run(ImportStructure::kCategories, root, kNoFolder);
    EXPECT_EQ(walker.progress().filesSeen, 1) << "off: MP3 files alone, as ever";
  }
  test::ExecSql(path, "DELETE FROM Track;");
  Reopen();
  ImportWalker walker(*catalogue, sink);
  walker.SetAllFormats(true);
  walker.Run(ImportStructure::kCategories, root, kNoFolder);
  const ImportProgress& progress = walker.progress();
  EXPECT_EQ(progress.filesSeen, 9);
  EXPECT_EQ(progress.tracksAdded, 8);
  ASSERT_EQ(progress.files.count, 1);
  EXPECT_EQ(progress.files.named[0], root + "Rock/Band/Live/08.flac: the content is not FLAC");
  EXPECT_EQ(Row("01.flac"), "Song Title|3|476|00:04");
  EXPECT_EQ(Row("02.OPUS"), "Песня о море|12|51|00:05");
  EXPECT_EQ(Row("03.m4a"), "Variable AAC|4|210|00:05");
  EXPECT_EQ(Row("04 - Untitled.wav"), "04 - Untitled|0|353|00:01");
  EXPECT_EQ(Row("05.aac"), "Raw Stream|2|98|00:04");
  EXPECT_EQ(Row("06.aiff"), "Song Title|3|1411|00:02");
  EXPECT_EQ(Row("07.oga"), "07|0|97|00:04");
  EXPECT_EQ(Row("09.mp3"), "Variable|11|57|00:06");
  EXPECT_EQ(Row("08.flac"), "missing");
}

TEST_F(AllFormatsImportTest, StructureFiveFilesThemByTheirTags) {
  Copy("flac_16_44.flac", "x/a.flac");
  Copy("vorbis_q3.ogg", "x/y/b.ogg");
  Copy("opus_64.opus", "c.opus");
  test::ExecSql(path, "INSERT INTO Category VALUES (1, 'Pop');");
  Reopen();
  ImportWalker walker(*catalogue, sink);
  walker.SetAllFormats(true);
  walker.Run(ImportStructure::kFromTags, root, 1);
  EXPECT_TRUE(walker.progress().Complete()) << ImportProblems(walker.progress());
  EXPECT_EQ(Tracks(), (std::map<std::string, std::string>{{"x/a.flac", "Pop The Band First Album"},
                                                         {"x/y/b.ogg", "Pop The Band First Album"},
                                                         {"c.opus", "Pop Оркестр 日本の歌"}}));
}

// The import exits with status 1 because one file was refused, and its error output names the path
// and the reason. The catalogue then holds only the two good tracks. info --extended prints the
// refusal on its Format line rather than failing.
TEST(AllFormatsCli, ImportAndInfoTakeEveryFormat) {
  test::TempDir dir;
  const std::string music = dir.File("music/Jazz/Trio/Night/");
  fs::create_directories(music);
  fs::copy_file(kFormats + "flac_24_96.flac", music + "a.flac");
  fs::copy_file(kFormats + "not_really.flac", music + "b.flac");
  fs::copy_file(kFormats + "aac_cbr.m4a", music + "c.m4a");
  const std::string catalogue = dir.File("c.mdb");
  test::CreateCatalogue(catalogue);
  const test::CliRun import = test::Cli({"import", catalogue, dir.File("music"), "--structure", "1", "--all-formats"});
  EXPECT_EQ(import.status, 1) << "one file was not imported";
  EXPECT_NE(import.err.find(music + "b.flac: the content is not FLAC"), std::string::npos) << import.err;
  EXPECT_EQ(test::QueryText(catalogue, "SELECT group_concat(TrackName || ' ' || TrackTitle || ' ' || TrackNum || "
                                       "' ' || TrackBitrate || ' ' || TrackTime, '; ') FROM Track"),
            "a.flac High Res 9 1432 00:03; c.m4a Song Title 3 128 00:05");

  const test::CliRun info = test::Cli({"info", "--extended", kFormats + "flac_24_96.flac"});
  EXPECT_EQ(info.status, 0) << info.err;
  EXPECT_EQ(info.out, "Song: High Res\nArtist: \nAlbum: \nComment: \nYear: \n"
                      "MPEG Info: 1432kBit/s, 96.0kHz - Time: 00:03\nTrack: 9\nGenre: \nTags: Vorbis comment\n"
                      "Format: FLAC, 2 channels, 24 bit\n");
  EXPECT_NE(test::Cli({"info", "--extended", kFormats + "not_really.flac"}).out.find("Format: the content is not FLAC"),
            std::string::npos);
}

}  // namespace
}  // namespace trackwise::import
