// The plain reading of MP3 tags, which an import tries before TagLib's: for
// every file it takes, a row gets what TagLib's reading gives, field by
// field; every file it does not know for sure is left to TagLib.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "import/extended_reader.h"

namespace trackwise::import {
namespace {

// Writes `size` as four bytes of seven bits each, most significant first, the sync-safe form ID3v2
// uses for tag sizes and for v2.4 frame sizes. For example, 200 gives 0, 0, 1, 0x48, since 200 is
// 1 × 128 + 72. Bits above the 28th are lost.
std::string SyncSafe(std::size_t size) {
  std::string out;
  for (int shift : {21, 14, 7, 0}) out += static_cast<char>((size >> shift) & 0x7F);
  return out;
}

// Writes `size` as four plain big-endian bytes, the v2.3 frame size. For example, 200 gives 0, 0,
// 0, 0xC8, and that last byte has its top bit set, so it is no sync-safe byte.
std::string Plain32(std::size_t size) {
  std::string out;
  for (int shift : {24, 16, 8, 0}) out += static_cast<char>((size >> shift) & 0xFF);
  return out;
}

// An ID3v2 tag of `version` holding `frames` (and `padding` NULs).
std::string Tag(int version, const std::string& frames, std::size_t padding = 64, unsigned char flags = 0) {
  // The header is "ID3", the major version, a zero revision, the flags byte, then the sync-safe
  // size of frames plus padding; the size leaves out the ten header bytes.
  std::string tag = "ID3";
  tag += static_cast<char>(version);
  tag += '\0';
  tag += static_cast<char>(flags);
  return tag + SyncSafe(frames.size() + padding) + frames + std::string(padding, '\0');
}

// A v2.3 frame is a four-character id, the plain size of the body alone, a zero status byte,
// `flags` in the format byte, then the body.
std::string Frame3(const std::string& id, const std::string& body, unsigned char flags = 0) {
  return id + Plain32(body.size()) + '\0' + static_cast<char>(flags) + body;
}

// Same layout as Frame3, but with the sync-safe frame size of v2.4.
std::string Frame4(const std::string& id, const std::string& body, unsigned char flags = 0) {
  return id + SyncSafe(body.size()) + '\0' + static_cast<char>(flags) + body;
}

// Text frame bodies in each encoding ID3v2 has.
std::string Latin1(const std::string& bytes) {
  // Encoding byte 0 selects Latin-1, and the bytes follow unchanged, so they may hold anything
  // above 0x7F.
  return '\0' + bytes;
}
std::string Utf8(const std::string& text) {
  // Encoding byte 3 selects UTF-8.
  return '\x03' + text;
}
std::string Utf16(const std::u16string& text, bool bigEndian, bool bom = true) {
  // Byte 1 means UTF-16 with a byte-order mark; byte 2 means big-endian UTF-16 without one. With
  // `bom` false the units still follow `bigEndian`, so only big-endian matches what byte 2
  // declares. Each char16_t is one unit, so a character beyond the BMP arrives as a surrogate
  // pair.
  std::string out(1, bom ? '\x01' : '\x02');
  if (bom) out += bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (const char16_t unit : text) {
    const char hi = static_cast<char>(unit >> 8), lo = static_cast<char>(unit & 0xFF);
    out += bigEndian ? std::string{hi, lo} : std::string{lo, hi};
  }
  return out;
}

// Builds an ID3v1.1 tag of 128 bytes: "TAG", then fields of 30, 30, 30, 4 and 28 bytes padded with
// NULs (longer text is cut), then a zero byte, the track byte and a genre byte. That makes 3 + 122
// + 3 = 128 bytes.
std::string Id3v1(const std::string& title, const std::string& artist, int track) {
  std::string tag = "TAG";
  const auto field = [&](const std::string& text, std::size_t size) {
    std::string f = text;
    f.resize(size, '\0');
    tag += f;
  };
  field(title, 30);
  field(artist, 30);
  field("Old Album", 30);
  field("1999", 4);
  field("", 28);
  // The zero byte just before the track byte marks the v1.1 layout, in which that last field byte
  // is a track number.
  tag += '\0';
  tag += static_cast<char>(track);
  tag += '\x0C';
  return tag;
}

// MPEG-1 Layer III frames of 128 kbit/s at 44.1 kHz (417 bytes each).
std::string Audio(int count = 20) {
  // The header gives MPEG-1 Layer III, 128 kbit/s, 44.1 kHz and no padding bit. A frame is
  // therefore 144 × 128000 / 44100 = 417.96, cut to 417 bytes, zeros after the header, and 20
  // frames make 8340 bytes.
  std::string frame = "\xFF\xFB\x90\x00";
  frame.resize(417, '\0');
  std::string out;
  for (int i = 0; i < count; ++i) out += frame;
  return out;
}

std::string Common3() {
  return Frame3("TIT2", Latin1("Song Title")) + Frame3("TPE1", Latin1("The Band")) +
         Frame3("TALB", Latin1("First Album")) + Frame3("TRCK", Latin1("3/12"));
}

// Reads the same bytes twice, once with TagFields::kForRow and once with TagFields::kAll. It then
// requires every field a row keeps to be equal, the audio properties and `refused` included, so
// any difference from TagLib's reading fails here.
void ExpectAsTagLibReadsIt(const std::string& bytes) {
  const ExtendedInfo row = ReadExtendedInfoFromBytes(bytes, AudioFormat::kMpeg, TagFields::kForRow);
  const ExtendedInfo taglib = ReadExtendedInfoFromBytes(bytes, AudioFormat::kMpeg, TagFields::kAll);
  EXPECT_EQ(row.title, taglib.title);
  EXPECT_EQ(row.artist, taglib.artist);
  EXPECT_EQ(row.album, taglib.album);
  EXPECT_EQ(row.track, taglib.track);
  EXPECT_EQ(row.tags, taglib.tags);
  EXPECT_EQ(row.format, taglib.format);
  EXPECT_EQ(row.audio, taglib.audio);
  EXPECT_EQ(row.vbrHeader, taglib.vbrHeader);
  EXPECT_EQ(row.bitrateKbps, taglib.bitrateKbps);
  EXPECT_EQ(row.playSeconds, taglib.playSeconds);
  EXPECT_EQ(row.sampleRateHz, taglib.sampleRateHz);
  EXPECT_EQ(row.channels, taglib.channels);
  EXPECT_EQ(row.refused, taglib.refused);
}

// `plain` is what ReadMpegPlainlyFromBytes must answer: a value when true, nothing when false.
struct Case {
  const char* what;
  std::string bytes;
  bool plain;  // read without TagLib
};

std::vector<Case> Cases() {
  const std::string audio = Audio();
  const std::string big(20000, 'p');  // a picture that takes the tag past the first bytes read
  // Tests below take cases[1], cases[3] and cases[12] by index, so adding or moving a case before
  // them changes what they check. In the v2.2 case the frame has a 6-byte header (3-byte id,
  // 3-byte size 3), a 3-byte body and 11 NULs: 20 bytes, as its tag header says. The track
  // 4294967298 is 2^32 + 2. The extended header declares 6 bytes after its size: 2 flag bytes and
  // 4 bytes of padding size.
  return {
      {"v2.3, Latin-1", Tag(3, Common3()) + audio, true},
      {"v2.4, UTF-8",
       Tag(4, Frame4("TIT2", Utf8("Vier \xC3\xBC \xE2\x82\xAC \xF0\x9F\x8E\xB5")) + Frame4("TPE1", Utf8("Ünïcödé")) +
                  Frame4("TRCK", Utf8("7"))) +
           audio,
       true},
      {"Latin-1 beyond ASCII", Tag(3, Frame3("TIT2", Latin1("Caf\xE9 \xA9 \x80\x9F"))) + audio, true},
      {"UTF-16, little-endian",
       Tag(3, Frame3("TIT2", Utf16(u"Über Straße", false)) + Frame3("TPE1", Utf16(u"日本語", false))) + audio, true},
      {"UTF-16, big-endian", Tag(3, Frame3("TIT2", Utf16(u"Über", true))) + audio, true},
      {"UTF-16BE without a mark", Tag(4, Frame4("TALB", Utf16(u"Ωmega", true, false))) + audio, true},
      {"ended by NULs",
       Tag(3, Frame3("TIT2", Latin1(std::string("Ends\0\0\0", 7))) +
                  Frame3("TPE1", Utf16(u"Band", false) + std::string(2, '\0'))) +
           audio,
       true},
      {"an empty frame and one of the encoding alone",
       Tag(3, Frame3("TIT2", Latin1("")) + Frame3("TPE1", "\x01")) + Id3v1("V1 Title", "V1 Artist", 9) + audio, true},
      {"the first of two frames", Tag(3, Frame3("TIT2", Latin1("First")) + Frame3("TIT2", Latin1("Second"))) + audio,
       true},
      {"other frames first",
       Tag(3, Frame3("TXXX", Latin1("x")) + Frame3("COMM", std::string("\0eng\0hello", 10)) + Frame3("APIC", big) +
                  Common3()) +
           audio,
       true},
      {"v2.4, a large frame before padding (read as TagLib reads it)",
       Tag(4, Frame4("TIT2", Latin1("Before")) + Frame4("APIC", std::string(300, 'q'))) + audio, true},
      {"v2.4, a size written as v2.3 writes it",
       Tag(4, "APIC" + Plain32(200) + std::string(2, '\0') + std::string(200, 'q') + Frame4("TIT2", Latin1("After"))) +
           audio,
       true},
      {"ID3v1 fills what ID3v2 lacks",
       Tag(3, Frame3("TIT2", Latin1("Only Title"))) + audio + Id3v1("  V1 Title \t", "V1 Artist", 4), true},
      {"track numbers", Tag(3, Frame3("TRCK", Latin1(" +5/9"))) + audio, true},
      {"a negative track", Tag(3, Frame3("TRCK", Latin1("-2"))) + audio + Id3v1("t", "a", 4), true},
      {"a track that is no number", Tag(3, Frame3("TRCK", Latin1("abc"))) + audio + Id3v1("t", "a", 4), true},
      {"a track past a long", Tag(3, Frame3("TRCK", Latin1("99999999999999999999999"))) + audio, true},
      {"a track past an int", Tag(3, Frame3("TRCK", Latin1("4294967298"))) + audio, true},
      // Left to TagLib.
      {"two values", Tag(4, Frame4("TIT2", Utf8(std::string("One\0Two", 7)))) + audio, false},
      {"UTF-16 beyond the BMP", Tag(3, Frame3("TIT2", Utf16(u"Note \U0001F3B5", false))) + audio, false},
      {"UTF-16 without a mark", Tag(3, Frame3("TIT2", std::string("\1A\0B\0C\0", 7))) + audio, false},
      {"invalid UTF-8", Tag(4, Frame4("TIT2", Utf8("bad \xC3 \xED\xA0\x80 \xC0\xAF"))) + audio, false},
      {"an encoding ID3v2 lacks", Tag(3, Frame3("TIT2", std::string("\4A\0", 3))) + audio, false},
      {"a track beyond ASCII", Tag(4, Frame4("TRCK", Utf8("\xD9\xA3"))) + audio, false},
      {"an unsynchronised tag", Tag(3, Common3(), 64, 0x80) + audio, false},
      {"an extended header", Tag(3, std::string("\0\0\0\x06\0\0\0\0\0\0", 10) + Common3(), 64, 0x40) + audio, false},
      {"a compressed frame", Tag(3, Frame3("TIT2", Latin1("x"), 0x80)) + audio, false},
      {"a v2.4 frame with a data length", Tag(4, Frame4("TIT2", std::string("\0\0\0\x02\0x", 6), 0x01)) + audio, false},
      {"v2.2",
       "ID3\x02" + std::string("\0\0", 2) + SyncSafe(20) + "TT2" + std::string("\0\0\x03", 3) + Latin1("ab") +
           std::string(11, '\0') + audio,
       false},
      {"a frame that runs past the tag",
       Tag(3, Frame3("TIT2", Latin1("x")) + "TPE1" + Plain32(9000) + std::string(2, '\0') + Latin1("y"), 0) + audio,
       false},
      {"a second tag right after the first", Tag(3, Common3()) + Tag(3, Frame3("TIT2", Latin1("Two"))) + audio, false},
      {"an APE tag", Tag(3, Common3()) + audio + "APETAGEX" + std::string(24, '\0'), false},
      {"no ID3v2 tag", audio + Id3v1("t", "a", 4), false},
  };
}

// For each case, whether the plain reading answers must match `plain`, and the row reading must
// equal TagLib's reading either way.
TEST(PlainTagReading, GivesEveryFieldAsTagLibDoesOrLeavesTheFileToIt) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ReadMpegPlainlyFromBytes(c.bytes).has_value(), c.plain);
    ExpectAsTagLibReadsIt(c.bytes);
  }
  // What the row gets, for a few of them.
  const std::vector<Case> cases = Cases();
  // cases[1] is the v2.4 UTF-8 case. Its title keeps a four-byte UTF-8 character whole, and its
  // track text "7" becomes the number 7.
  const ExtendedInfo utf8 = *ReadMpegPlainlyFromBytes(cases[1].bytes);
  EXPECT_EQ(utf8.title, "Vier \xC3\xBC \xE2\x82\xAC \xF0\x9F\x8E\xB5");
  EXPECT_EQ(utf8.track, 7);
  EXPECT_EQ(ReadMpegPlainlyFromBytes(cases[3].bytes)->artist, "日本語");
  // cases[12] has only a v2.3 title, so the artist and the track come from the ID3v1 tag after the
  // audio, and `tags` names both kinds.
  const ExtendedInfo filled = *ReadMpegPlainlyFromBytes(cases[12].bytes);
  EXPECT_EQ(filled.title, "Only Title");
  EXPECT_EQ(filled.artist, "V1 Artist");
  EXPECT_EQ(filled.track, 4);
  EXPECT_EQ(filled.tags, "ID3v2.3, ID3v1");
}

// The files of the MP3 corpus, tagged by ffmpeg as ID3v2.3 and 2.4.
TEST(PlainTagReading, ReadsTheCorpusAsTagLibDoes) {
  // TRACKWISE_TEST_DATA is a directory the build gives the test; each file in it must be read
  // plainly and agree with TagLib.
  const std::string corpus = std::string(TRACKWISE_TEST_DATA) + "/mp3/";
  for (const char* name : {"id3v23_cbr.mp3", "id3v24_cbr.mp3", "vbr_xing.mp3", "vbr_noxing.mp3"}) {
    SCOPED_TRACE(name);
    std::ifstream in(corpus + name, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // An empty string means the file was missing or unreadable; stopping here keeps that apart
    // from a plain reading that declines.
    ASSERT_FALSE(bytes.empty());
    EXPECT_TRUE(ReadMpegPlainlyFromBytes(bytes).has_value());
    ExpectAsTagLibReadsIt(bytes);
  }
}

// Bytes changed at random in tags of every kind above: whatever the plain
// reading takes, it reads as TagLib does.
TEST(PlainTagReading, DamagedTagsAreReadAsTagLibReadsThemOrLeftToIt) {
  // The fixed seed makes every run change the same bytes, so a failure repeats, named by its case
  // and variant.
  const std::vector<Case> cases = Cases();
  std::mt19937 random(20261213);
  int plain = 0, runs = 0;
  for (const Case& c : cases) {
    // Changes inside the file fall in the tag and the first bytes of the first audio frame, whose
    // header begins FF FB 90. Every case holds that audio, so the search finds it.
    const std::size_t tagEnd = std::min<std::size_t>(c.bytes.size(), c.bytes.find("\xFF\xFB\x90") + 8);
    for (int variant = 0; variant < 150; ++variant) {
      std::string bytes = c.bytes;
      // Each variant changes one to four bytes, and each case gets 150 variants.
      const int changes = 1 + static_cast<int>(random() % 4);
      for (int i = 0; i < changes; ++i) {
        // Most changes in the tag, some in the last bytes (ID3v1, APE).
        const bool atEnd = random() % 5 == 0;
        // With `atEnd` the index falls in the last 200 bytes, or anywhere in a shorter file, where
        // ID3v1 and APE tags sit; otherwise it falls before `tagEnd`.
        const std::size_t at =
            atEnd ? bytes.size() - 1 - random() % std::min<std::size_t>(200, bytes.size()) : random() % tagEnd;
        // Four kinds of change: a NUL, 0xFF, the old byte plus one, or a random byte.
        const unsigned pick = random() % 4;
        bytes[at] = pick == 0   ? '\0'
                    : pick == 1 ? '\xFF'
                    : pick == 2 ? static_cast<char>(bytes[at] + 1)
                                : static_cast<char>(random());
      }
      SCOPED_TRACE(std::string(c.what) + ", variant " + std::to_string(variant));
      // With 33 cases of 150 variants, `runs` reaches 4950 when nothing fails, so more than 1237
      // damaged files must still be read plainly.
      plain += ReadMpegPlainlyFromBytes(bytes).has_value();
      ++runs;
      ExpectAsTagLibReadsIt(bytes);
      // Stops at the first failing variant, so one fault does not print thousands of failures.
      if (::testing::Test::HasFailure()) return;
    }
  }
  // The plain reading was put to the test, not only left aside.
  EXPECT_GT(plain, runs / 4);
}

}  // namespace
}  // namespace trackwise::import
