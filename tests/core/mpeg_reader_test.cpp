// The MPEG header and ID3v1 reader: a table of byte patterns, lengths,
// truncations, a source that fails, and real files.
#include "import/mpeg_reader.h"

#include <gtest/gtest.h>

#include "support/mp3_fixture.h"
#include "support/temp_dir.h"

namespace trackwise::import {
namespace {

// Places the given leading bytes at the start and pads with zeros to length. The default of
// 4,000,000 bytes gives whole seconds at the rates tested, e.g. 4,000,000 × 8 / 128,000 = 250 s.
std::string Bytes(std::initializer_list<unsigned char> bytes, std::size_t length = 4000000) {
  std::string out(bytes.begin(), bytes.end());
  out.resize(std::max(length, out.size()), '\0');
  return out;
}

// A file that begins with an ID3v2 header giving `tagSize` (and a footer
// with flag 0x10), then `after` where the frame header should be, padded to
// `length` bytes.
std::string Tagged(std::uint32_t tagSize, unsigned char flags, std::string after, std::size_t length = 4000000) {
  std::string out = "ID3\x03";
  out += '\0';
  out += static_cast<char>(flags);
  // The size is written as four bytes of seven bits each, high part first, so no size byte has its
  // top bit set; 1990 becomes 0, 0, 15, 70.
  for (int shift : {21, 14, 7, 0}) out += static_cast<char>((tagSize >> shift) & 0x7F);
  // The header is 10 bytes and a footer adds 10 more. So tagSize 1980 with flag 0x10 puts the
  // frame header at byte 2000, the same place tagSize 1990 without a footer does.
  out.resize(10 + tagSize + ((flags & 0x10) ? 10 : 0), 'x');
  out += after;
  out.resize(std::max(length, out.size()), '\0');
  return out;
}

// Wraps the bytes in a new memory source, so each case reads from the start.
MpegAudioInfo Read(const std::string& bytes) {
  MemorySource source(bytes);
  return ReadMpegAudioInfo(source);
}

TEST(MpegReader, HeaderTable) {
  struct Case {
    const char* name;
    std::string bytes;
    bool valid;
    std::optional<int> kbps;
    std::optional<double> khz;
    std::int32_t seconds;
  } cases[] = {
      {"MPEG-1 Layer III 128k 44.1", Bytes({0xFF, 0xFB, 0x90}), true, 128, 44.1, 250},
      {"48 kHz", Bytes({0xFF, 0xFB, 0x94}), true, 128, 48.0, 250},
      {"padding bit ignored", Bytes({0xFF, 0xFB, 0x92}), true, 128, 44.1, 250},
      {"byte 3 ignored", Bytes({0xFF, 0xFB, 0x90, 0xC4}), true, 128, 44.1, 250},
      {"version 2", Bytes({0xFF, 0xF3, 0x90}), true, 80, 22.1, 400},
      {"version 1 repeats version 2", Bytes({0xFF, 0xEB, 0x90}), true, 80, 11.0, 400},
      {"version 1, sample-rate index 2", Bytes({0xFF, 0xEB, 0x98}), true, 80, 8.0, 400},
      {"version 0 is MPEG-2.5", Bytes({0xFF, 0xE3, 0x90}), true, 80, 11.0, 400},
      {"MPEG-2.5 at 8 kHz", Bytes({0xFF, 0xE3, 0x38}), true, 24, 8.0, 1333},
      {"Layer II", Bytes({0xFF, 0xFD, 0x90}), true, 160, 44.1, 200},
      {"Layer I", Bytes({0xFF, 0xFF, 0x90}), true, 288, 44.1, 111},
      {"layer 0 gives a rate but no bitrate", Bytes({0xFF, 0xF9, 0x90}), true, std::nullopt, 44.1, 0},
      {"free format", Bytes({0xFF, 0xFB, 0x00}), true, 0, 44.1, 0},
      {"bitrate index 15", Bytes({0xFF, 0xFB, 0xF0}), true, 0, 44.1, 0},
      {"sample rate index 3", Bytes({0xFF, 0xFB, 0x9C}), true, 128, 0.0, 250},
      {"ID3 and no tag header", Bytes({0x49, 0x44, 0x33, 0xFF, 0xFB, 0x90}), false, std::nullopt, std::nullopt, 0},
      // After a leading ID3v2 tag: its frame header, and the audio's time.
      {"after a tag", Tagged(1990, 0, "\xFF\xFB\x90", 4002000), true, 128, 44.1, 250},
      {"after a tag with a footer", Tagged(1980, 0x10, "\xFF\xF3\x90", 4002000), true, 80, 22.1, 400},
      {"after a tag of 20 MB", Tagged(20000000, 0, "\xFF\xFB\x90", 21000010), true, 128, 44.1, 62},
      {"a tag and no frame", Tagged(100, 0, "text"), false, std::nullopt, std::nullopt, 0},
      {"a tag longer than the file", Tagged(100, 0, "", 50).substr(0, 50), false, std::nullopt, std::nullopt, 0},
      {"a size byte with its top bit", Tagged(100, 0, "\xFF\xFB\x90").replace(9, 1, "\x80"), false, std::nullopt,
       std::nullopt, 0},
      {"a tag header cut short", std::string("ID3\x03\x00\x00\x00", 7), false, std::nullopt, std::nullopt, 0},
      {"no sync", Bytes({0xFF, 0x1B, 0x90}), false, std::nullopt, std::nullopt, 0},
      {"text", std::string("hello world"), false, std::nullopt, std::nullopt, 0},
      {"three bytes", std::string("\xFF\xFB\x90", 3), true, 128, 44.1, 0},
      {"two bytes", std::string("\xFF\xFB", 2), false, std::nullopt, std::nullopt, 0},
      {"empty", std::string(), false, std::nullopt, std::nullopt, 0},
      {"62.5 s rounds to even", Bytes({0xFF, 0xFB, 0x90}, 1000000), true, 128, 44.1, 62},
      {"63.5 s rounds to even", Bytes({0xFF, 0xFB, 0x90}, 1016000), true, 128, 44.1, 64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const MpegAudioInfo info = Read(c.bytes);
    EXPECT_EQ(info.valid, c.valid);
    // Presence is compared separately from the value, so a nullopt on only one side fails instead
    // of being skipped by the value check.
    EXPECT_EQ(info.bitrateKbps.has_value(), c.kbps.has_value());
    if (c.kbps && info.bitrateKbps) {
      EXPECT_EQ(*info.bitrateKbps, *c.kbps);
    }
    EXPECT_EQ(info.sampleRateKHz.has_value(), c.khz.has_value());
    if (c.khz && info.sampleRateKHz) {
      EXPECT_DOUBLE_EQ(*info.sampleRateKHz, *c.khz);
    }
    EXPECT_EQ(info.playSeconds, c.seconds);
  }
}

TEST(MpegReader, FieldsAreTheHeaderBits) {
  // 0xF5 is 0xE0 | 2 << 3 | 2 << 1 | 1 and 0xA8 is 10 << 4 | 2 << 2. These match how
  // EveryBitrateTableEntry builds its bytes.
  const MpegAudioInfo info = Read(Bytes({0xFF, 0xF5, 0xA8}));
  EXPECT_EQ(info.versionField, 2);
  EXPECT_EQ(info.layerField, 2);
  EXPECT_EQ(info.bitrateIndex, 10);
  EXPECT_EQ(info.sampleRateIndex, 2);
}

TEST(MpegReader, EveryBitrateTableEntry) {
  const std::vector<int> mpeg1[3] = {
      {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0},
      {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
      {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0}};
  const std::vector<int> lsf3 = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0};
  const std::vector<int> lsf1 = {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0};
  for (int version = 0; version <= 3; ++version) {
    for (int layer = 1; layer <= 3; ++layer) {
      // Version field 3 uses the MPEG-1 row for its layer field, with field 3 taking the last row.
      // Every other version uses lsf1 for layer field 3 and lsf3 otherwise. In every row, indexes
      // 0 and 15 read as 0.
      const std::vector<int>& table = version == 3 ? mpeg1[layer - 1] : layer == 3 ? lsf1 : lsf3;
      for (int index = 0; index < 16; ++index) {
        const unsigned char b1 = static_cast<unsigned char>(0xE0 | (version << 3) | (layer << 1));
        const unsigned char b2 = static_cast<unsigned char>(index << 4);
        // Only the bitrate is checked, so 100-byte files are enough.
        const MpegAudioInfo info = Read(Bytes({0xFF, b1, b2}, 100));
        ASSERT_TRUE(info.bitrateKbps);
        EXPECT_EQ(*info.bitrateKbps, table[index]) << version << "/" << layer << "/" << index;
      }
    }
  }
}

// A first frame of `header` (four bytes) with `vbr` written `at` bytes into
// it, then zeros to `length`.
std::string WithVbrHeader(const std::string& header, std::size_t at, const std::string& vbr,
                          std::size_t length = 100000) {
  // Resizing to at pads the four header bytes with zeros up to where the VBR tag goes; at must be
  // at least the header's length.
  std::string out = header;
  out.resize(at, '\0');
  out += vbr;
  out.resize(std::max(length, out.size()), '\0');
  return out;
}
// Writes n as four bytes, most significant first.
std::string Be32(std::uint32_t n) {
  return {static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8), static_cast<char>(n)};
}

// A VBR header in the first frame gives the time (frames at the frame's
// rate) and the average bitrate (its bytes, or the audio's, over that time).
TEST(MpegReader, AVbrHeaderInTheFirstFrameGivesTimeAndAverageBitrate) {
  const std::string stereo1 = "\xFF\xFB\x90\x00", mono1 = "\xFF\xFB\x90\xC0";
  const std::string stereo2 = "\xFF\xF3\x90\x00", mono25 = "\xFF\xE3\x90\xC0";
  const std::string frames1000 = Be32(1000), bytes500k = Be32(500000);
  struct Case {
    const char* name;
    std::string bytes;
    int kbps;
    std::int32_t seconds;
    std::string header;
  } cases[] = {
      // 1000 frames of 1152 samples at 44.1 kHz: 26.1 s; 500,000 bytes: 153 kbit/s.
      {"Xing, MPEG-1 stereo", WithVbrHeader(stereo1, 36, "Xing" + Be32(3) + frames1000 + bytes500k), 153, 26, "Xing"},
      {"Info, MPEG-1 mono, no bytes: the audio's", WithVbrHeader(mono1, 21, "Info" + Be32(1) + frames1000), 31, 26,
       "Info"},
      {"Xing, MPEG-2 stereo", WithVbrHeader(stereo2, 21, "Xing" + Be32(3) + frames1000 + bytes500k), 153, 26, "Xing"},
      {"Xing, MPEG-2.5 mono", WithVbrHeader(mono25, 13, "Xing" + Be32(3) + frames1000 + bytes500k), 77, 52, "Xing"},
      {"VBRI", WithVbrHeader(stereo1, 36, "VBRI" + std::string(6, '\x01') + bytes500k + frames1000), 153, 26, "VBRI"},
      {"after an ID3v2 tag",
       Tagged(1990, 0, WithVbrHeader(stereo1, 36, "Xing" + Be32(3) + frames1000 + bytes500k, 0), 102000), 153, 26,
       "Xing"},
      // What a header cannot say leaves the first frame's own bitrate.
      {"no frame count", WithVbrHeader(stereo1, 36, "Xing" + Be32(2) + bytes500k), 128, 6, ""},
      {"no frames", WithVbrHeader(stereo1, 36, "Xing" + Be32(1) + Be32(0)), 128, 6, ""},
      {"at the mono place in a stereo frame", WithVbrHeader(stereo1, 21, "Xing" + Be32(1) + frames1000), 128, 6, ""},
      {"in a Layer II frame", WithVbrHeader("\xFF\xFD\x90\x00", 36, "Xing" + Be32(1) + frames1000), 160, 5, ""},
      {"cut off in the header", WithVbrHeader(stereo1, 36, "Xing" + Be32(1) + "\x00\x00", 46), 128, 0, ""},
  };
  // Time is frames × samples per frame over the sample rate. 1000 × 1152 / 44,100 = 26.1 s, and
  // 1000 × 576 at 22.05 or 11.025 kHz gives 26.1 or 52.2 s. Bitrate is bytes × 8 over that time,
  // so 500,000 bytes over 52.2 s gives 77. Without a byte count, the whole 100,000-byte source is
  // used: 100,000 × 8 / 26.1 s ≈ 31.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const MpegAudioInfo info = Read(c.bytes);
    ASSERT_TRUE(info.valid);
    ASSERT_TRUE(info.bitrateKbps);
    EXPECT_EQ(*info.bitrateKbps, c.kbps);
    EXPECT_EQ(info.playSeconds, c.seconds);
    // An empty vbrHeader means no tag was accepted. Time then falls back to bytes over the frame's
    // own bitrate: 100,000 × 8 / 128,000 = 6.25 → 6 s, 5 s at Layer II's 160, and 0 s for the
    // 46-byte file.
    EXPECT_EQ(info.vbrHeader, c.header);
  }
  // A real VBR file (ffmpeg's Xing frame first, at 56 kbit/s of its own):
  // what ffprobe and the extended reading say, 57 kbit/s and 6 s.
  const MpegAudioInfo real = ReadMpegAudioInfo(std::string(TRACKWISE_TEST_DATA) + "/mp3/vbr_xing.mp3");
  EXPECT_EQ(real.vbrHeader, "Xing");
  ASSERT_TRUE(real.bitrateKbps);
  // The tolerance of 1 kbit/s allows for rounding of the average.
  EXPECT_NEAR(*real.bitrateKbps, 57, 1);
  EXPECT_EQ(real.playSeconds, 6);
}

TEST(MpegReader, PlayTimeText) {
  EXPECT_EQ(FormatPlayTime(0), "00:00");
  EXPECT_EQ(FormatPlayTime(125), "02:05");
  // Minutes are not capped at two digits, so 6000 s prints as 100:00.
  EXPECT_EQ(FormatPlayTime(6000), "100:00");
  EXPECT_EQ(FormatPlayTime(125 * 60 + 4), "125:04");
}

TEST(MpegReader, TagIsReadFromTheLast128BytesExactly) {
  const std::string tag = test::Id3v1Bytes("Song", "Artist  ", "Album", "1997", "");
  std::string file = Bytes({0xFF, 0xFB, 0x90}, 1000);
  // The tag overwrites the last 128 bytes of a 1000-byte file whose first bytes are still a frame
  // header.
  file.replace(1000 - 128, 128, tag);
  MemorySource source(file);
  const auto read = ReadId3v1Tag(source);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->title, "Song") << "cut at the first NUL";
  EXPECT_EQ(read->artist, "Artist  ") << "spaces kept";
  EXPECT_EQ(read->album, "Album");
  EXPECT_EQ(read->year, "1997");
  EXPECT_EQ(read->comment, "");

  struct NoTag {
    const char* name;
    std::string bytes;
  } noTags[] = {
      {"lower-case marker", [&] { std::string f = file; f[1000 - 128] = 't'; return f; }()},
      {"marker one byte early", [&] { std::string f = Bytes({0xFF}, 1001); f.replace(1001 - 129, 128, tag); return f; }()},
      {"shorter than 128 bytes", std::string("TAG") + std::string(100, 'x')},
      {"empty", std::string()},
  };
  // Each case must give no tag. The marker comparison is case-sensitive, the tag must start
  // exactly 128 bytes before the end, and a source under 128 bytes has no room for one.
  for (const NoTag& c : noTags) {
    MemorySource other(c.bytes);
    EXPECT_FALSE(ReadId3v1Tag(other)) << c.name;
  }
  // Exactly 128 bytes: all tag, no frame.
  MemorySource onlyTag(tag);
  EXPECT_TRUE(ReadId3v1Tag(onlyTag));
  // Both functions read the same source. It starts with the TAG marker rather than a frame sync,
  // so the header read fails.
  EXPECT_FALSE(ReadMpegAudioInfo(onlyTag).valid);
}

TEST(MpegReader, ASourceThatFailsGivesNothing) {
  class Failing : public ByteSource {
   public:
    // Length reports 4,000,000 bytes while every read returns nothing, so both readers must treat
    // a short read as failure rather than as zero bytes.
    std::optional<std::uint64_t> Length() override { return 4000000; }
    std::size_t ReadSome(std::uint64_t, void*, std::size_t) override { return 0; }
  } failing;
  EXPECT_FALSE(ReadMpegAudioInfo(failing).valid);
  EXPECT_FALSE(ReadId3v1Tag(failing));
}

TEST(MpegReader, TagBytesAreWindows1252) {
  EXPECT_EQ(Windows1252ToUtf8("Caf\xE9"), "Café");
  EXPECT_EQ(Windows1252ToUtf8("\x80 \x93q\x94 \x99"), "€ “q” ™");
  // 0x81 has no character in Windows-1252 and passes through as U+0081, which is two bytes in
  // UTF-8.
  EXPECT_EQ(Windows1252ToUtf8("\x81"), "\xC2\x81");
  EXPECT_EQ(Windows1252ToUtf8("plain"), "plain");
}

TEST(MpegReader, InformationLine) {
  // Builds a file from the header bytes, reads it and formats it with sep as the decimal
  // separator.
  auto line = [](std::initializer_list<unsigned char> head, std::size_t length = 4000000, std::string sep = ".") {
    return MpegInfoLine(Read(Bytes(head, length)), sep);
  };
  EXPECT_EQ(line({0xFF, 0xFB, 0x90}), "128kBit/s, 44.1kHz - Time: 04:10");
  EXPECT_EQ(line({0xFF, 0xFB, 0x94}), "128kBit/s, 48.0kHz - Time: 04:10");
  // The sample rate is padded to two digits before the separator, as 08.0 shows.
  EXPECT_EQ(line({0xFF, 0xEB, 0x98}), "80kBit/s, 08.0kHz - Time: 06:40");
  EXPECT_EQ(line({0xFF, 0xFB, 0x00}), "0kBit/s, 44.1kHz - Time: 00:00");
  EXPECT_EQ(line({0xFF, 0xE3, 0x90}), "80kBit/s, 11.0kHz - Time: 06:40");
  // Layer field 0 gives no bitrate, so the line shows MP3Info in place of the number.
  EXPECT_EQ(line({0xFF, 0xF9, 0x90}), "MP3InfokBit/s, 44.1kHz - Time: 00:00");
  EXPECT_EQ(line({0x00, 0x00, 0x00}), "Invalid MPEG file");
  EXPECT_EQ(line({0xFF, 0xFB, 0x90}, 4000000, ","), "128kBit/s, 44,1kHz - Time: 04:10");
  // The Arabic decimal separator (U+066B) lies outside Latin-1.
  EXPECT_EQ(line({0xFF, 0xFB, 0x90}, 4000000, "\xD9\xAB"), "128kBit/s, 44\xD9\xAB" "1kHz - Time: 04:10");
}

TEST(MpegReader, RealFilesMissingUnreadableAndHuge) {
  test::TempDir dir;
  const std::string huge = dir.File("huge.mp3");
  // Writes 300,000,000 bytes of 128 kbit/s frames followed by an ID3v1 tag; 300,000,000 × 8 /
  // 128,000 = 18,750 s.
  test::WriteMp3(huge, test::kHeader128, 300000000, test::Id3v1Bytes("Big", "", "", "", ""));
  const MpegAudioInfo info = ReadMpegAudioInfo(huge);
  EXPECT_TRUE(info.valid);
  EXPECT_EQ(info.playSeconds, 18750);
  FileSource source(huge);
  ASSERT_TRUE(ReadId3v1Tag(source));
  // A second read from the same FileSource gives the same tag.
  EXPECT_EQ(ReadId3v1Tag(source)->title, "Big");

  EXPECT_FALSE(ReadMpegAudioInfo(dir.File("missing.mp3")).valid);
  EXPECT_FALSE(ReadMpegAudioInfo(dir.path()).valid) << "a directory is no file";
  // A length beyond 32 bits of bytes times 8 still computes.
  test::WriteMp3(dir.File("long.mp3"), test::kHeader128, 5000000000ULL);
  // 5,000,000,000 × 8 = 4 × 10^10, beyond 32 bits, and over 128,000 gives 312,500 s.
  EXPECT_EQ(ReadMpegAudioInfo(dir.File("long.mp3")).playSeconds, 312500);
}

}  // namespace
}  // namespace trackwise::import
