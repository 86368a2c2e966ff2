// The extended reading: real files made with ffmpeg (scripts/make-test-corpus.sh
// says what ffprobe finds in each), an APE tag written by TagLib, damaged
// input, what a track row gets, and imports that read this way.
#include <apetag.h>
#include <gtest/gtest.h>
#include <mpegfile.h>
#include <id3v2framefactory.h>
#include <mpegheader.h>
#include <tbytevectorstream.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <map>
#include <random>
#include <string>

#include "common/text.h"
#include "import/catalogue_import.h"
#include "import/extended_reader.h"
#include "import/import_walk.h"
#include "support/import_fixture.h"
#include "support/mp3_fixture.h"
#include "support/temp_dir.h"

namespace trackwise::import {
namespace {

namespace fs = std::filesystem;

const std::string kCorpus = std::string(TRACKWISE_TEST_DATA) + "/mp3/";

struct Expected {
  const char* file;
  double ffprobeSeconds;
  int kbps;  // as encoded (VBR: the average)
  bool vbrHeader;
  const char* title;
  const char* artist;
  const char* album;
  std::int64_t track;
  const char* tags;
};

TEST(ExtendedReader, RealFilesGiveTheirTimeBitrateAndTags) {
  const Expected corpus[] = {
      {"cbr_notag.mp3", 3.056250, 32, false, "", "", "", 0, ""},
      {"id3v1_only.mp3", 3.088250, 32, false, "Old Style", "Tag One", "Ancient", 5, "ID3v1"},
      {"id3v23_cbr.mp3", 4.075102, 32, true, "Song Title", "The Band", "First Album", 3, "ID3v2.3"},
      {"id3v24_cbr.mp3", 3.048000, 40, true, "Vier", "Ünïcödé Artist", "Album 2.4", 7, "ID3v2.4"},
      {"vbr_xing.mp3", 6.034286, 57, true, "Variable", "The Band", "First Album", 11, "ID3v2.3"},
      {"vbr_noxing.mp3", 5.717084, 59, false, "No Header", "", "", 2, "ID3v2.3"},
  };
  for (const Expected& e : corpus) {
    SCOPED_TRACE(e.file);
    const ExtendedInfo info = ReadExtendedInfo(kCorpus + e.file);
    EXPECT_EQ(info.openError, 0);
    EXPECT_TRUE(info.audio);
    EXPECT_NEAR(info.playSeconds, e.ffprobeSeconds, 1.0);
    EXPECT_NEAR(info.bitrateKbps, e.kbps, 3);
    EXPECT_EQ(info.vbrHeader, e.vbrHeader);
    EXPECT_EQ(info.title, e.title);
    EXPECT_EQ(info.artist, e.artist);
    EXPECT_EQ(info.album, e.album);
    EXPECT_EQ(info.track, e.track);
    EXPECT_EQ(info.tags, e.tags);
  }
  // The default reader finds the frame header after an ID3v2 tag (here the
  // Xing frame that ffmpeg writes first, whose counts give the average).
  const MpegAudioInfo afterTag = ReadMpegAudioInfo(kCorpus + "vbr_xing.mp3");
  EXPECT_TRUE(afterTag.valid);
  EXPECT_EQ(afterTag.bitrateKbps, 57);
  EXPECT_TRUE(ReadMpegAudioInfo(kCorpus + "cbr_notag.mp3").valid);
}

TEST(ExtendedReader, AnApeTagIsReadBeforeAnId3v1One) {
  test::TempDir dir;
  const std::string path = dir.File("ape.mp3");
  fs::copy_file(kCorpus + "id3v1_only.mp3", path);
  {
    TagLib::MPEG::File file(path.c_str());
    TagLib::APE::Tag* ape = file.APETag(true);
    ape->setTitle("Ape Title");
    ape->setArtist("Ape Artist");
    ape->setTrack(9);
    ASSERT_TRUE(file.save(TagLib::MPEG::File::APE | TagLib::MPEG::File::ID3v1, TagLib::File::StripNone));
  }
  const ExtendedInfo info = ReadExtendedInfo(path);
  EXPECT_EQ(info.tags, "APE, ID3v1");
  EXPECT_EQ(info.title, "Ape Title");
  EXPECT_EQ(info.artist, "Ape Artist");
  EXPECT_EQ(info.album, "Ancient") << "what the APE tag lacks comes from ID3v1";
  EXPECT_EQ(info.track, 9);
  EXPECT_NEAR(info.playSeconds, 3.088250, 1.0) << "the tags are not counted as audio";
}

// An ID3v2.3 tag of the given frames (the size field written as given when
// `claimedSize` is set).
std::string Id3v23(const std::string& frames, unsigned char flags = 0, std::int64_t claimedSize = -1) {
  const std::int64_t size = claimedSize >= 0 ? claimedSize : static_cast<std::int64_t>(frames.size());
  std::string tag = "ID3\x03";
  tag += '\0';
  tag += static_cast<char>(flags);
  for (int shift : {21, 14, 7, 0}) tag += static_cast<char>((size >> shift) & 0x7F);
  return tag + frames;
}

std::string Frame(const std::string& id, const std::string& body) {
  std::string frame = id;
  for (int shift : {24, 16, 8, 0}) frame += static_cast<char>((body.size() >> shift) & 0xFF);
  frame += std::string(2, '\0');
  return frame + body;
}

// MPEG-1 Layer III frames of 128 kbit/s at 44.1 kHz (417 bytes each).
std::string Frames(int count) {
  std::string frame = "\xFF\xFB\x90\x00";
  frame.resize(417, '\0');
  std::string out;
  for (int i = 0; i < count; ++i) out += frame;
  return out;
}

TEST(ExtendedReader, DamagedInputGivesWhatCanBeRead) {
  const std::string audio = Frames(400);  // about 10.4 s
  struct Case {
    const char* what;
    std::string bytes;
    bool audio;
    const char* title;
  };
  const Case cases[] = {
      {"a tag cut short", Id3v23(Frame("TIT2", std::string("\0Cut", 4)), 0, 5000).substr(0, 30), false, "Cut"},
      {"a tag that claims 200 MB", Id3v23(Frame("TIT2", std::string("\0Big", 4)), 0, 200000000) + audio, false,
       "Big"},
      {"a text in an encoding that does not exist",
       Id3v23(Frame("TIT2", std::string("\x07\xFF\xFE\xC3", 4)) + Frame("TPE1", std::string("\x01\xFF", 2))) + audio,
       true, nullptr},
      {"unsynchronisation", Id3v23(Frame("TIT2", std::string("\0A\xFF\0B", 5)), 0x80) + audio, true, "A\xC3\xBF" "B"},
      {"a megabyte of 0xFF", std::string(1 << 20, '\xFF'), false, ""},
      {"frames with no end in sight", Frames(60000), true, ""},
      {"nothing at all", "", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ExtendedInfo info = ReadExtendedInfoFromBytes(c.bytes);
    EXPECT_EQ(info.audio, c.audio);
    if (c.title) {
      EXPECT_EQ(info.title, c.title);
    }
    for (const std::string* text : {&info.title, &info.artist, &info.album, &info.comment, &info.genre}) {
      EXPECT_TRUE(IsValidUtf8(*text)) << *text;
    }
  }
  // 60,000 frames: the time from the length and the frames within reach,
  // not from walking them all (60,000 x 1152 samples at 44.1 kHz).
  const ExtendedInfo endless = ReadExtendedInfoFromBytes(Frames(60000));
  EXPECT_EQ(endless.bitrateKbps, 128);
  EXPECT_EQ(endless.playSeconds, 1567);
}

// Streams without a VBR header of each MPEG version and layer: the frames
// within reach are measured as TagLib's own frame header measures them.
TEST(ExtendedReader, FramesWithinReachAreMeasuredAsTagLibMeasuresThem) {
  const char* const headers[] = {
      "\xFF\xFB\x90\x00",  // MPEG-1 Layer III, 128 kbit/s, 44.1 kHz
      "\xFF\xFB\x92\x00",  // the same, padded
      "\xFF\xFD\x84\x00",  // MPEG-1 Layer II, 192 kbit/s, 48 kHz
      "\xFF\xFE\x5A\x00",  // MPEG-1 Layer I (with a CRC), 160 kbit/s, 32 kHz, padded (4 bytes)
      "\xFF\xF3\x64\x00",  // MPEG-2 Layer III, 48 kbit/s, 24 kHz
      "\xFF\xE3\x38\x00",  // MPEG-2.5 Layer III, 24 kbit/s, 8 kHz
  };
  for (const char* bytes : headers) {
    SCOPED_TRACE(::testing::PrintToString(std::string(bytes, 4)));
    TagLib::ByteVectorStream headerStream(TagLib::ByteVector(bytes, 4));
    TagLib::MPEG::File headerFile(&headerStream, TagLib::ID3v2::FrameFactory::instance(), false);
    const TagLib::MPEG::Header header(&headerFile, 0, false);
    ASSERT_TRUE(header.isValid());
    std::string frame(bytes, 4);
    frame.resize(static_cast<std::size_t>(header.frameLength()), '\0');
    std::string stream;
    for (int i = 0; i < 200; ++i) stream += frame;
    const ExtendedInfo info = ReadExtendedInfoFromBytes(stream);
    ASSERT_TRUE(info.audio);
    const double bitsPerSecond =
        header.frameLength() * 8.0 / (static_cast<double>(header.samplesPerFrame()) / header.sampleRate());
    EXPECT_EQ(info.bitrateKbps, static_cast<int>(std::nearbyint(bitsPerSecond / 1000.0)));
    EXPECT_EQ(info.playSeconds, static_cast<int>(std::nearbyint(stream.size() * 8.0 / bitsPerSecond)));
    EXPECT_EQ(info.sampleRateHz, header.sampleRate());
  }
  // A second byte of 0xFF is no frame: the stream is timed by the three frames before it.
  std::string frame = "\xFF\xFB\x90\x00";
  frame.resize(417, '\0');
  std::string odd = "\xFF\xF3\x64\x00";  // MPEG-2: were it read, the average would fall
  odd.resize(144, '\0');
  odd[1] = '\xFF';
  EXPECT_EQ(ReadExtendedInfoFromBytes(frame + frame + frame + odd + odd + odd + std::string(40000, '\0')).bitrateKbps,
            128);
}

// The first frame is one whose next header agrees with it, as TagLib's
// header with its length checked judges: random headers, and next ones
// that differ from them in a bit or two.
TEST(ExtendedReader, TheFirstFrameIsTheOneTagLibTakes) {
  std::mt19937 random(1213);
  int taken = 0;
  for (int run = 0; run < 3000; ++run) {
    std::string first = {'\xFF', static_cast<char>(0xE0 | (random() & 0x1F)), static_cast<char>(random()),
                         static_cast<char>(random())};
    std::string next = first;
    for (unsigned flips = random() % 3; flips > 0; --flips)
      next[1 + random() % 3] ^= static_cast<char>(1 << (random() % 8));
    std::string bytes = first;
    // Where the next header lies, if the first is one.
    TagLib::ByteVectorStream probe(TagLib::ByteVector(first.data(), 4));
    TagLib::MPEG::File probeFile(&probe, TagLib::ID3v2::FrameFactory::instance(), false);
    const TagLib::MPEG::Header alone(&probeFile, 0, false);
    bytes.resize(alone.isValid() ? static_cast<std::size_t>(alone.frameLength()) : 417, '\0');
    bytes += next + std::string(3000, '\0');
    TagLib::ByteVectorStream stream(TagLib::ByteVector(bytes.data(), static_cast<unsigned int>(bytes.size())));
    TagLib::MPEG::File file(&stream, TagLib::ID3v2::FrameFactory::instance(), false);
    const bool valid = TagLib::MPEG::Header(&file, 0, true).isValid();
    SCOPED_TRACE(::testing::PrintToString(first + next));
    // The next header alone is no frame (zeros follow it), so audio is found only at the first.
    ASSERT_EQ(ReadExtendedInfoFromBytes(bytes).audio, valid);
    taken += valid;
  }
  EXPECT_GT(taken, 300);
}

TEST(ExtendedReader, TheProberAnswersEachProbeInOrderWhateverOrderTheyAreFinishedIn) {
  test::TempDir dir;
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(kCorpus)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  names.push_back("missing.mp3");
  const int fd = ::open(kCorpus.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  for (const unsigned workers : {1u, 3u}) {
    const auto prober = MakeExtendedProber(workers);
    std::vector<FileProber::Ticket> tickets;
    for (int i = 0; i < 24; ++i) {
      std::vector<std::string> group(names.begin() + i % 3, names.end());
      tickets.push_back(prober->Start(fd, group));
    }
    // Finished last to first: some are read by the workers, some here.
    for (std::size_t i = tickets.size(); i-- > 0;) {
      const std::vector<ProbedFile> files = prober->Finish(tickets[i]);
      const std::size_t skipped = i % 3;
      ASSERT_EQ(files.size(), names.size() - skipped);
      for (std::size_t f = 0; f < files.size(); ++f) {
        const std::string& name = names[f + skipped];
        SCOPED_TRACE(name);
        if (name == "missing.mp3") {
          EXPECT_EQ(files[f].openError, ENOENT);
          continue;
        }
        ASSERT_TRUE(files[f].extended);
        const ExtendedInfo alone = ReadExtendedInfo(kCorpus + name);
        EXPECT_EQ(files[f].extended->title, alone.title);
        EXPECT_EQ(files[f].extended->playSeconds, alone.playSeconds);
        EXPECT_EQ(files[f].extended->bitrateKbps, alone.bitrateKbps);
      }
    }
    EXPECT_TRUE(prober->Finish(tickets[0]).empty()) << "a finished probe has no answers left";
    // Probes left unfinished do not keep the prober from ending.
    prober->Start(fd, names);
  }
  ::close(fd);
}

TEST(ExtendedReader, TheRowTakesTheTagsOrTheFileNameRule) {
  ExtendedInfo info;
  info.audio = true;
  info.bitrateKbps = 57;
  info.playSeconds = 125;
  info.title = std::string(300, 'x');
  info.track = 4;
  TrackFields fields = ExtendedTrackFields("01 - Song.mp3", info);
  EXPECT_EQ(fields.title, std::string(255, 'x')) << "cut to what the field holds";
  EXPECT_EQ(fields.number, 4);
  EXPECT_EQ(fields.bitrate, 57);
  EXPECT_EQ(fields.time, "02:05");

  fields = ExtendedTrackFields("01 - Song.mp3", ExtendedInfo{});
  EXPECT_EQ(fields.title, "01 - Song") << "no title tag: the file name rule";
  EXPECT_EQ(fields.number, 0);
  EXPECT_EQ(fields.bitrate, 0) << "no frame: as the default reading says of a file without frame sync";
  EXPECT_EQ(fields.time, "0");
}

class ExtendedImportTest : public test::ImportFixture {
 protected:
  void Copy(const std::string& file, const std::string& to) { CopyFile(kCorpus + file, to); }
};

TEST_F(ExtendedImportTest, AnImportReadingTagsFillsTitleNumberBitrateAndTime) {
  Copy("vbr_xing.mp3", "Rock/Band/Live/a.mp3");
  Copy("cbr_notag.mp3", "Rock/Band/Live/b.mp3");
  {
    ImportWalker walker(*catalogue, sink);
    walker.SetExtendedReading(true);
    walker.Run(import::ImportStructure::kCategories, root, import::kNoFolder);
    EXPECT_TRUE(walker.progress().Complete());
  }
  EXPECT_EQ(Row("a.mp3"), "Variable|11|57|00:06");
  EXPECT_EQ(Row("b.mp3"), "b|0|32|00:03");
}

TEST_F(ExtendedImportTest, StructureFiveFilesTracksByTheirTags) {
  Copy("id3v23_cbr.mp3", "x/one.mp3");
  Copy("vbr_xing.mp3", "x/deeper/two.mp3");
  Copy("id3v24_cbr.mp3", "three.mp3");
  Copy("vbr_noxing.mp3", "y/four.mp3");   // no artist, no album
  Copy("cbr_notag.mp3", "y/five.mp3");    // no tags at all
  test::ExecSql(path, "INSERT INTO Category VALUES (1, 'Pop'); INSERT INTO Artist VALUES (1, 'Various', 1);");
  Reopen();
  {
    ImportWalker walker(*catalogue, sink);
    walker.Run(import::ImportStructure::kFromTags, root, 1, 1);
    EXPECT_TRUE(walker.progress().Complete()) << ImportProblems(walker.progress());
    EXPECT_EQ(walker.progress().tracksAdded, 5);
  }
  EXPECT_EQ(Tracks(), (std::map<std::string, std::string>{{"x/one.mp3", "Pop The Band First Album"},
                                                         {"x/deeper/two.mp3", "Pop The Band First Album"},
                                                         {"three.mp3", "Pop Ünïcödé Artist Album 2.4"},
                                                         {"y/four.mp3", "Pop Various -"},
                                                         {"y/five.mp3", "Pop Various -"}}));
  EXPECT_EQ(Row("two.mp3"), "Variable|11|57|00:06");
  // One artist and one album for the two files that share them.
  EXPECT_EQ(catalogue->rsArtist().RecordCount(), 3);
  EXPECT_EQ(catalogue->rsAlbum().RecordCount(), 2);

  // Without a default artist, untagged files have none.
  test::ExecSql(path, "DELETE FROM Track;");
  Reopen();
  ImportWalker again(*catalogue, sink);
  again.Run(import::ImportStructure::kFromTags, root + "y/", 1);
  EXPECT_EQ(Tracks(), (std::map<std::string, std::string>{{"y/four.mp3", "Pop - -"}, {"y/five.mp3", "Pop - -"}}));
}

}  // namespace
}  // namespace trackwise::import
