#include "import/extended_reader.h"

#include <aifffile.h>
#include <apefooter.h>
#include <apetag.h>
#include <fcntl.h>
#include <fileref.h>
#include <flacfile.h>
#include <id3v1tag.h>
#include <id3v2header.h>
#include <id3v2tag.h>
#include <infotag.h>
#include <mp4file.h>
#include <mp4properties.h>
#include <mpegfile.h>
#include <oggflacfile.h>
#include <opusfile.h>
#include <tag.h>
#include <tiostream.h>
#include <unistd.h>
#include <vorbisfile.h>
#include <wavfile.h>
#include <xingheader.h>
#include <xiphcomment.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "common/text.h"

namespace trackwise::import {

namespace {

// A read-only TagLib stream that shows only the parts of a file where tags
// and the first frames lie: the head (the ID3v2 tag and the frame search
// after it) and the tail (APE and ID3v1 tags). What lies between reads as
// nothing, so no scan of TagLib's can wander through a large file, and no
// single read takes more than kMaxTagBytes. The first and last few KiB are
// read once and kept.
class WindowStream : public TagLib::IOStream {
 public:
  static constexpr std::uint64_t kKept = 16 * 1024;
  static constexpr std::uint64_t kTail = 1024 * 1024;

  // `wholeHead`: the first kMaxTagBytes are visible (formats whose headers
  // and tags lie at the start, however large); else the ID3v2 tag and the
  // frame search after it.
  WindowStream(ByteSource& bytes, std::uint64_t length, bool wholeHead = false) : bytes_(bytes), length_(length) {
    // Kept in the stream itself (not zeroed, not allocated): a file is read
    // by one stream, and an import reads tens of thousands.
    headSize_ = bytes_.ReadSome(0, head_.data(), static_cast<std::size_t>(std::min<std::uint64_t>(kKept, length_)));
    const std::uint64_t tailStart = length_ - std::min(kKept, length_);
    if (headSize_ == length_) {
      // A small file: the head holds it whole, and so the tail.
      tailSize_ = headSize_ - static_cast<std::size_t>(tailStart);
      std::memcpy(tail_.data(), head_.data() + tailStart, tailSize_);
    } else {
      tailSize_ = bytes_.ReadSome(tailStart, tail_.data(), static_cast<std::size_t>(length_ - tailStart));
    }
    tailStart_ = tailStart;
    // The head reaches past an ID3v2 tag (as its header gives its size) by
    // the frame search and one more frame.
    std::uint64_t tag = 0;
    if (headSize_ >= 10) {
      const TagLib::ByteVector header(head_.data(), 10);
      if (header.startsWith(TagLib::ID3v2::Header::fileIdentifier())) {
        tag = TagLib::ID3v2::Header(header).completeTagSize();
      }
    }
    headEnd_ = std::min(length_, wholeHead ? kMaxTagBytes : tag + kSyncSearchBytes + 8 * 1024);
    tailBegin_ = length_ - std::min(length_, kTail);
  }

  TagLib::FileName name() const override { return ""; }
  bool readOnly() const override { return true; }
  bool isOpen() const override { return true; }
  long tell() const override { return static_cast<long>(position_); }
  long length() override { return static_cast<long>(length_); }
  void writeBlock(const TagLib::ByteVector&) override {}
  void insert(const TagLib::ByteVector&, unsigned long, unsigned long) override {}
  void removeBlock(unsigned long, unsigned long) override {}
  void truncate(long) override {}

  void seek(long offset, Position from) override {
    const long base = from == Beginning ? 0 : from == Current ? static_cast<long>(position_) : static_cast<long>(length_);
    const long target = base + offset;
    position_ = target < 0 ? 0 : static_cast<std::uint64_t>(target);
  }

  TagLib::ByteVector readBlock(unsigned long size) override {
    const std::uint64_t begin = position_;
    // The visible window the read starts in, and where it ends.
    std::uint64_t end = 0;
    if (begin < headEnd_) {
      end = headEnd_;
    } else if (begin >= tailBegin_ && begin < length_) {
      end = length_;
    } else {
      return {};
    }
    if (begin < tailBegin_ && headEnd_ >= tailBegin_) end = length_;  // the windows meet
    const std::size_t n = static_cast<std::size_t>(
        std::min<std::uint64_t>({static_cast<std::uint64_t>(size), end - begin, kMaxTagBytes}));
    TagLib::ByteVector out(static_cast<unsigned int>(n), '\0');
    std::size_t got = 0;
    if (begin + n <= headSize_) {
      std::memcpy(out.data(), head_.data() + begin, n);
      got = n;
    } else if (begin >= tailStart_ && begin + n <= tailStart_ + tailSize_) {
      std::memcpy(out.data(), tail_.data() + (begin - tailStart_), n);
      got = n;
    } else {
      got = bytes_.ReadSome(begin, out.data(), n);
    }
    out.resize(static_cast<unsigned int>(got));
    position_ = begin + got;
    return out;
  }

  // The first bytes of the file as read when the stream was made.
  std::string_view head() const { return {head_.data(), headSize_}; }
  // The last bytes of the file, from tailStart(); fewer than asked when the
  // read failed.
  std::string_view tail() const { return {tail_.data(), tailSize_}; }
  std::uint64_t tailStart() const { return tailStart_; }
  // Reads `size` bytes at `at` into `out`, whatever the windows show; false
  // when fewer could be read.
  bool ReadAt(std::uint64_t at, std::size_t size, std::string& out) {
    out.resize(size);
    return bytes_.ReadSome(at, out.data(), size) == size;
  }

 private:
  ByteSource& bytes_;
  std::uint64_t length_;
  std::uint64_t position_ = 0;
  std::array<char, kKept> head_, tail_;
  std::size_t headSize_ = 0, tailSize_ = 0;
  std::uint64_t tailStart_ = 0;
  std::uint64_t headEnd_ = 0;
  std::uint64_t tailBegin_ = 0;
};

// A tag may hold NULs and stray bytes; the catalogue gets clean UTF-8.
std::string CleanUtf8(std::string out) {
  out.erase(std::remove(out.begin(), out.end(), '\0'), out.end());
  return IsValidUtf8(out) ? out : Windows1252ToUtf8(out);
}

std::string Utf8(const TagLib::String& text) {
  return CleanUtf8(text.to8Bit(true));
}

// A cheap look at four bytes before TagLib judges a frame header: frame sync,
// a version, a layer, a bitrate that is not free or bad, a sampling rate.
bool MayBeFrame(const unsigned char* b) {
  return b[0] == 0xFF && (b[1] & 0xE0) == 0xE0 && (b[1] & 0x18) != 0x08 && (b[1] & 0x06) != 0 &&
         (b[2] & 0xF0) != 0 && (b[2] & 0xF0) != 0xF0 && (b[2] & 0x0C) != 0x0C;
}

void ReadTag(const TagLib::Tag* tag, ExtendedInfo& info, TagFields fields) {
  if (!tag) return;
  // Each of TagLib's field accessors looks its frame up by a key it makes
  // anew; fields already read (from the ID3v2 frames) are not asked again.
  if (info.title.empty()) info.title = Utf8(tag->title());
  if (info.artist.empty()) info.artist = Utf8(tag->artist());
  if (info.album.empty()) info.album = Utf8(tag->album());
  if (info.track == 0) info.track = tag->track();
  if (fields == TagFields::kForRow) return;
  info.comment = Utf8(tag->comment());
  info.genre = Utf8(tag->genre());
  info.year = tag->year();
}

void AddTagKind(ExtendedInfo& info, const std::string& kind) {
  info.tags += (info.tags.empty() ? "" : ", ") + kind;
}

// The tags of a file that TagLib reads as MP3 (an MP3 file, an ADTS stream)
// and where its audio lies between them.
// The title, artist, album and number of an ID3v2 tag in one pass over its
// frames, as TagLib's accessors give them (the first frame of each kind).
void ReadId3v2Frames(const TagLib::ID3v2::Tag& tag, ExtendedInfo& info) {
  bool title = false, artist = false, album = false, track = false;
  for (const TagLib::ID3v2::Frame* frame : tag.frameList()) {
    const TagLib::ByteVector id = frame->frameID();
    if (id.size() != 4) continue;
    bool* seen = id == "TIT2"   ? &title
                 : id == "TPE1" ? &artist
                 : id == "TALB" ? &album
                 : id == "TRCK" ? &track
                                : nullptr;
    if (!seen || *seen) continue;
    *seen = true;
    if (seen == &track) {
      info.track = frame->toString().toInt();
    } else {
      (seen == &title ? info.title : seen == &artist ? info.artist : info.album) = Utf8(frame->toString());
    }
  }
}

void ReadMpegTags(TagLib::MPEG::File& file, ExtendedInfo& info, std::uint64_t& audioStart, std::uint64_t& audioEnd,
                  TagFields fields) {
  if (file.hasID3v2Tag()) ReadId3v2Frames(*file.ID3v2Tag(), info);
  ReadTag(file.tag(), info, fields);
  if (file.hasID3v2Tag()) {
    const TagLib::ID3v2::Header* header = file.ID3v2Tag()->header();
    AddTagKind(info, "ID3v2." + std::to_string(header->majorVersion()));
    audioStart = header->completeTagSize();
  }
  if (file.hasAPETag()) {
    AddTagKind(info, "APE");
    audioEnd -= std::min<std::uint64_t>(audioEnd, file.APETag()->footer()->completeTagSize());
  }
  if (file.hasID3v1Tag()) {
    AddTagKind(info, "ID3v1");
    audioEnd -= std::min<std::uint64_t>(audioEnd, 128);
  }
}

void SetTime(ExtendedInfo& info, double seconds, double bits) {
  if (seconds <= 0) return;
  const double rounded = std::nearbyint(seconds);
  info.playSeconds = rounded >= std::numeric_limits<std::int32_t>::max() ? std::numeric_limits<std::int32_t>::max()
                                                                          : static_cast<std::int32_t>(rounded);
  info.bitrateKbps = static_cast<int>(std::min(std::nearbyint(bits / seconds / 1000.0), 1e6));
}

// An MPEG audio frame header at `b` (4 bytes), read from bytes in memory as
// TagLib's MPEG::Header reads it from the file (the same tables and frame
// length), or nothing when it is not one. The frames within reach are
// walked this way: a few hundred of TagLib's headers each cost a read and
// allocations.
struct MpegFrame {
  std::uint32_t bytes = 0;
  int sampleRate = 0;
  int samples = 0;
  int bitrateKbps = 0;
  int channels = 0;
};
std::optional<MpegFrame> MpegFrameAt(const unsigned char* b) {
  static constexpr int kBitrates[2][3][16] = {
      {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},
       {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
       {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0}},
      {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},
       {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
       {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0}}};
  static constexpr int kRates[3][3] = {{44100, 48000, 32000}, {22050, 24000, 16000}, {11025, 12000, 8000}};
  // As TagLib: a second byte of 0xFF is no frame sync.
  if (b[0] != 0xFF || b[1] == 0xFF || (b[1] & 0xE0) != 0xE0) return std::nullopt;
  const int versionBits = (b[1] >> 3) & 0x03;  // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
  const int layerBits = (b[1] >> 1) & 0x03;    // 3 Layer I, 2 Layer II, 1 Layer III
  if (versionBits == 1 || layerBits == 0) return std::nullopt;
  const int version = versionBits == 3 ? 0 : versionBits == 2 ? 1 : 2;
  const int layer = 3 - layerBits;  // 0 Layer I, 1 Layer II, 2 Layer III
  const int bitrate = kBitrates[version == 0 ? 0 : 1][layer][b[2] >> 4];
  const int rateIndex = (b[2] >> 2) & 0x03;
  if (bitrate == 0 || rateIndex == 3) return std::nullopt;
  MpegFrame frame;
  frame.sampleRate = kRates[version][rateIndex];
  frame.samples = layer == 0 ? 384 : layer == 1 || version == 0 ? 1152 : 576;
  frame.bitrateKbps = bitrate;
  frame.channels = (b[3] >> 6) == 3 ? 1 : 2;
  const bool padded = (b[2] & 0x02) != 0;
  frame.bytes = static_cast<std::uint32_t>(frame.samples * bitrate * 125 / frame.sampleRate +
                                           (padded ? (layer == 0 ? 4 : 1) : 0));
  if (frame.bytes == 0) return std::nullopt;
  return frame;
}

// The plain reading of an MP3 file's tags: what an import takes of the
// commonest files (an ID3v2.3 or 2.4 tag at the start, text frames of one
// value each, maybe an ID3v1 tag at the end) read from the bytes at hand,
// without the thousand small objects TagLib makes of a tag. Each step gives
// what TagLib gives for the same bytes, and anything it does not know for
// sure (unsynchronisation, an extended header, compressed or encrypted
// frames, frames of several values, UTF-16 beyond the BMP, an APE tag, ...)
// leaves the file to TagLib's reading.

// The text of an ID3v2 text frame's field data as TagLib's toString() gives
// it, in UTF-8; nothing when the plain reading leaves it to TagLib.
std::optional<std::string> PlainFrameText(std::string_view data) {
  if (data.size() < 2) return std::string();
  const auto encoding = static_cast<unsigned char>(data[0]);
  if (encoding > 3) return std::nullopt;
  const std::size_t align = encoding == 0 || encoding == 3 ? 1 : 2;
  // The NULs that end the field are dropped, to whole code units.
  std::size_t used = data.size() - 1;
  while (used > 0 && data[used] == '\0') --used;
  while (used % align != 0) ++used;
  const std::string_view text = data.substr(1, used);
  std::string out;
  if (align == 1) {
    if (text.find('\0') != std::string_view::npos) return std::nullopt;  // several values
    if (encoding == 3) {
      // TagLib's converter takes what is well-formed, and gives nothing for the rest.
      if (!IsValidUtf8(text)) return std::nullopt;
      return std::string(text);
    }
    out.reserve(text.size() * 2);
    for (const char c : text) AppendUtf8(out, static_cast<unsigned char>(c));
    return out;
  }
  if (text.size() % 2 != 0) return std::nullopt;
  std::size_t at = 0;
  bool bigEndian = encoding == 2;
  if (encoding == 1) {
    if (text.size() < 2) return std::nullopt;
    const auto b0 = static_cast<unsigned char>(text[0]), b1 = static_cast<unsigned char>(text[1]);
    if (b0 == 0xFF && b1 == 0xFE) {
      bigEndian = false;
    } else if (b0 == 0xFE && b1 == 0xFF) {
      bigEndian = true;
    } else {
      return std::nullopt;
    }
    at = 2;
  }
  out.reserve(text.size());
  for (; at < text.size(); at += 2) {
    const auto hi = static_cast<unsigned char>(text[bigEndian ? at : at + 1]);
    const auto lo = static_cast<unsigned char>(text[bigEndian ? at + 1 : at]);
    const std::uint32_t unit = (static_cast<std::uint32_t>(hi) << 8) | lo;
    if (unit == 0 || (unit >= 0xD800 && unit <= 0xDFFF)) return std::nullopt;  // several values, surrogates
    AppendUtf8(out, unit);
  }
  return out;
}

// A track number as TagLib reads one from text: wcstol's reading, cast to
// int; nothing for text beyond ASCII, whose blanks depend on the locale.
std::optional<std::int64_t> PlainTrackNumber(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size() && (text[at] == ' ' || (text[at] >= '\t' && text[at] <= '\r'))) ++at;
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return std::nullopt;
  }
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  constexpr long kMax = std::numeric_limits<long>::max();
  long value = 0;
  bool overflow = false;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
    const int digit = text[at] - '0';
    if (value > (kMax - digit) / 10) overflow = true;
    if (!overflow) value = value * 10 + digit;
  }
  if (overflow) return static_cast<int>(negative ? std::numeric_limits<long>::min() : kMax);
  return static_cast<int>(negative ? -value : value);
}

bool ValidFrameId(std::string_view id) {
  return id.size() == 4 &&
         std::all_of(id.begin(), id.end(), [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); });
}

std::uint32_t BigEndian32(std::string_view b) {
  return (static_cast<std::uint32_t>(static_cast<unsigned char>(b[0])) << 24) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(b[1])) << 16) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(b[2])) << 8) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[3]));
}

// The body of an ID3v2 tag (the bytes after its header), read a piece at a
// time: from the first bytes of the file when they hold it, else from the
// file, so that a large picture is passed over unread.
class TagBody {
 public:
  TagBody(WindowStream& stream, std::uint32_t size) : stream_(stream), size_(size) {}
  std::uint32_t size() const { return size_; }

  // The bytes [at, at + n) of the body, fewer past its end (none past it),
  // valid until the next call; nothing when the file could not be read.
  std::optional<std::string_view> Get(std::uint32_t at, std::size_t n) {
    if (at >= size_) return std::string_view();
    n = std::min<std::size_t>(n, size_ - at);
    const std::string_view head = stream_.head();
    if (10 + static_cast<std::size_t>(at) + n <= head.size()) return head.substr(10 + at, n);
    if (!stream_.ReadAt(10 + static_cast<std::uint64_t>(at), n, buffer_)) return std::nullopt;
    return std::string_view(buffer_);
  }

 private:
  WindowStream& stream_;
  std::uint32_t size_;
  std::string buffer_;
};

// The title, artist, album and number of an ID3v2.3 or 2.4 tag's frames,
// the first frame of each kind, as TagLib's frame walk finds them; false
// when the plain reading leaves the tag to TagLib.
bool ReadPlainId3v2(TagBody& body, int version, ExtendedInfo& info) {
  if (body.size() <= 10) return false;
  // Whether the bytes at `at` (past the frame at `frame`, within the tag as
  // TagLib's ByteVector::mid clips them) are a frame ID.
  const auto idAt = [&body](std::uint32_t frame, std::uint32_t at) {
    if (at >= body.size() - frame) return false;
    const auto id = body.Get(frame + at, 4);
    return id && ValidFrameId(*id);
  };
  std::array<bool, 4> seen{};
  const std::uint32_t end = body.size() - 10;
  for (std::uint32_t at = 0; at < end && !(seen[0] && seen[1] && seen[2] && seen[3]);) {
    const auto read = body.Get(at, 10);
    if (!read || read->size() < 10) return false;
    std::array<char, 10> header;
    std::copy(read->begin(), read->end(), header.begin());
    if (header[0] == '\0') break;  // padding
    const std::string_view id(header.data(), 4);
    if (!ValidFrameId(id)) return false;
    const std::string_view sizeBytes(header.data() + 4, 4);
    std::uint32_t size = BigEndian32(sizeBytes);
    const auto flags = static_cast<unsigned char>(header[9]);
    if (version == 4) {
      // As TagLib: a size of 7-bit bytes unless one has its eighth bit set,
      // and one that does not lead to a frame may be one written with 8.
      const std::uint32_t plain = size;
      if (std::none_of(sizeBytes.begin(), sizeBytes.end(), [](char c) { return (c & 0x80) != 0; })) {
        size = 0;
        for (const char c : sizeBytes) size = (size << 7) | static_cast<unsigned char>(c);
      }
      if (size > 127 && !idAt(at, size + 10) && idAt(at, plain + 10)) size = plain;
      if (flags & 0x4F) return false;  // grouping, compression, encryption, unsynchronisation, data length
    } else if (flags & 0xE0) {
      return false;  // compression, encryption, grouping
    }
    const std::uint32_t rest = body.size() - at;
    if (size == 0 || size > rest) return false;
    static constexpr std::string_view kIds[] = {"TIT2", "TPE1", "TALB", "TRCK"};
    const auto kind = std::find(std::begin(kIds), std::end(kIds), id) - std::begin(kIds);
    if (kind < 4 && !seen[kind]) {
      seen[kind] = true;
      const auto data = body.Get(at + 10, size);
      if (!data) return false;
      const auto text = PlainFrameText(*data);
      if (!text) return false;
      if (kind == 3) {
        const auto number = PlainTrackNumber(*text);
        if (!number) return false;
        info.track = *number;
      } else {
        (kind == 0 ? info.title : kind == 1 ? info.artist : info.album) = CleanUtf8(*text);
      }
    }
    at += size + 10;
  }
  return true;
}

// An ID3v1 field as TagLib reads it: Latin-1 up to the first NUL, without
// the blanks around it.
std::string Id3v1Field(std::string_view bytes) {
  bytes = bytes.substr(0, bytes.find('\0'));
  const std::size_t first = bytes.find_first_not_of("\t\n\f\r ");
  if (first == std::string_view::npos) return {};
  bytes = bytes.substr(first, bytes.find_last_not_of("\t\n\f\r ") + 1 - first);
  std::string out;
  for (const char c : bytes) AppendUtf8(out, static_cast<unsigned char>(c));
  return out;
}

// The first MPEG frame within reach after the tag (`audioStart`), one that
// the next frame follows where it says, as TagLib's header with its length
// checked takes one: its sample rate and channels, and the time and
// average bitrate of the stream up to `audioEnd` (from a Xing/Info or VBRI
// header, or from the frames within reach and the stream's length).
void ReadFirstFrame(TagLib::IOStream& stream, std::uint64_t length, std::uint64_t audioStart, std::uint64_t audioEnd,
                    ExtendedInfo& info) {
  const std::uint64_t searchEnd = std::min(length, audioStart + kSyncSearchBytes);
  if (audioStart >= searchEnd) return;
  stream.seek(static_cast<long>(audioStart), TagLib::IOStream::Beginning);
  const TagLib::ByteVector window = stream.readBlock(static_cast<unsigned long>(searchEnd - audioStart + 3));
  const auto* data = reinterpret_cast<const unsigned char*>(window.data());
  // The bytes at `at` of the file, from the window when it holds them.
  const auto bytesAt = [&](std::uint64_t at, std::size_t size) {
    if (at >= audioStart && at - audioStart + size <= window.size()) {
      return TagLib::ByteVector(window.data() + (at - audioStart), static_cast<unsigned int>(size));
    }
    stream.seek(static_cast<long>(at), TagLib::IOStream::Beginning);
    return stream.readBlock(static_cast<unsigned long>(size));
  };
  for (std::size_t i = 0; i + 3 < window.size() && audioStart + i < searchEnd; ++i) {
    if (!MayBeFrame(data + i)) continue;
    const auto header = MpegFrameAt(data + i);
    if (!header) continue;
    const std::uint64_t offset = audioStart + i;
    // The next header has the same version, layer, sampling rate and
    // channel mode (in TagLib's mask of the four bytes).
    const TagLib::ByteVector next = bytesAt(offset + header->bytes, 4);
    if (next.size() < 4) continue;
    constexpr std::uint32_t kSameMask = 0xFFFE0C00;
    const std::uint32_t here = BigEndian32({reinterpret_cast<const char*>(data + i), 4});
    if ((here & kSameMask) != (BigEndian32({next.data(), 4}) & kSameMask)) continue;

    info.audio = true;
    info.sampleRateHz = header->sampleRate;
    info.channels = header->channels;
    const std::uint64_t streamBytes = audioEnd > offset ? audioEnd - offset : 0;
    const TagLib::MPEG::XingHeader xing(bytesAt(offset, header->bytes));
    double seconds = 0;
    double bits = 0;
    if (xing.isValid() && xing.totalFrames() > 0) {
      info.vbrHeader = true;
      seconds = static_cast<double>(xing.totalFrames()) * header->samples / header->sampleRate;
      bits = (xing.totalSize() > 0 ? static_cast<double>(xing.totalSize()) : static_cast<double>(streamBytes)) * 8.0;
    } else {
      // Without such a header the frames within reach give the average
      // bitrate (one frame of a VBR file says little), and the stream's
      // length the time.
      double frameBits = 0;
      double frameSeconds = 0;
      for (std::uint64_t at = offset; at + 4 <= searchEnd;) {
        const std::size_t index = static_cast<std::size_t>(at - audioStart);
        const auto frame = index + 4 <= window.size() ? MpegFrameAt(data + index) : std::nullopt;
        if (!frame) break;
        frameBits += frame->bytes * 8.0;
        frameSeconds += static_cast<double>(frame->samples) / frame->sampleRate;
        at += frame->bytes;
      }
      const double bitsPerSecond = frameSeconds > 0 ? frameBits / frameSeconds : header->bitrateKbps * 1000.0;
      bits = static_cast<double>(streamBytes) * 8.0;
      seconds = bits / bitsPerSecond;
    }
    SetTime(info, seconds, bits);
    return;
  }
}

std::optional<ExtendedInfo> ReadMpegPlain(WindowStream& stream, std::uint64_t length) {
  const std::string_view head = stream.head();
  if (length < 160 || head.size() < 10 || head.substr(0, 3) != "ID3") return std::nullopt;
  const int version = static_cast<unsigned char>(head[3]);
  if (version != 3 && version != 4) return std::nullopt;
  if (head[5] != '\0') return std::nullopt;  // unsynchronisation, extended header, footer, ...
  std::uint32_t tagSize = 0;
  for (const char c : head.substr(6, 4)) {
    if (c & 0x80) return std::nullopt;
    tagSize = (tagSize << 7) | static_cast<unsigned char>(c);
  }
  const std::uint64_t audioStart = 10 + static_cast<std::uint64_t>(tagSize);
  if (tagSize == 0 || tagSize > kMaxTagBytes || audioStart > length) return std::nullopt;
  // The end of the file: an ID3v1 tag (not the end of an APE tag) and no APE tag.
  const std::string_view tail = stream.tail();
  if (stream.tailStart() + tail.size() != length || tail.size() < 160) return std::nullopt;
  const std::string_view last = tail.substr(tail.size() - 131);
  const bool hasId3v1 = last.substr(3, 3) == "TAG" && last.substr(0, 8) != "APETAGEX";
  if (tail.substr(tail.size() - (hasId3v1 ? 160 : 32), 8) == "APETAGEX") return std::nullopt;

  ExtendedInfo info;
  info.format = AudioFormatName(AudioFormat::kMpeg);
  // TagLib takes a second tag right after the first as part of it.
  std::string after;
  if (audioStart + 3 <= head.size() ? head.substr(audioStart, 3) == "ID3"
                                    : stream.ReadAt(audioStart, 3, after) && after == "ID3") {
    return std::nullopt;
  }
  TagBody body(stream, tagSize);
  if (!ReadPlainId3v2(body, version, info)) return std::nullopt;
  if (hasId3v1) {
    const std::string_view v1 = last.substr(3);
    if (info.title.empty()) info.title = Id3v1Field(v1.substr(3, 30));
    if (info.artist.empty()) info.artist = Id3v1Field(v1.substr(33, 30));
    if (info.album.empty()) info.album = Id3v1Field(v1.substr(63, 30));
    if (info.track == 0 && v1[125] == '\0') info.track = static_cast<unsigned char>(v1[126]);
  }
  AddTagKind(info, "ID3v2." + std::to_string(version));
  if (hasId3v1) AddTagKind(info, "ID3v1");
  ReadFirstFrame(stream, length, audioStart, hasId3v1 ? length - 128 : length, info);
  return info;
}

ExtendedInfo ReadMpeg(ByteSource& bytes, std::uint64_t length, TagFields fields) {
  WindowStream stream(bytes, length);
  if (fields == TagFields::kForRow) {
    if (auto plain = ReadMpegPlain(stream, length)) return std::move(*plain);
  }
  ExtendedInfo info;
  info.format = AudioFormatName(AudioFormat::kMpeg);
  TagLib::MPEG::File file(&stream, TagLib::ID3v2::FrameFactory::instance(), false);
  if (!file.isValid()) return info;

  std::uint64_t audioStart = 0;
  std::uint64_t audioEnd = length;
  ReadMpegTags(file, info, audioStart, audioEnd, fields);

  ReadFirstFrame(stream, length, audioStart, audioEnd, info);
  return info;
}

// An ADTS header at `b` (7 bytes): its frame's length in bytes and sampling
// rate, or nothing.
struct AdtsFrame {
  std::uint32_t bytes = 0;
  int sampleRate = 0;
  int channels = 0;
  int samples = 0;
};
std::optional<AdtsFrame> AdtsHeader(const unsigned char* b) {
  static constexpr int kRates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                   22050, 16000, 12000, 11025, 8000,  7350};
  if (b[0] != 0xFF || (b[1] & 0xF6) != 0xF0) return std::nullopt;  // sync, layer 0
  const int rateIndex = (b[2] >> 2) & 0x0F;
  if (rateIndex >= 13) return std::nullopt;
  AdtsFrame frame;
  frame.sampleRate = kRates[rateIndex];
  frame.channels = ((b[2] & 0x01) << 2) | (b[3] >> 6);
  frame.bytes = ((b[3] & 0x03u) << 11) | (static_cast<std::uint32_t>(b[4]) << 3) | (b[5] >> 5);
  frame.samples = ((b[6] & 0x03) + 1) * 1024;
  const std::uint32_t header = (b[1] & 0x01) ? 7 : 9;
  if (frame.bytes <= header) return std::nullopt;
  return frame;
}

// An ADTS AAC stream: tags as an MP3 file has them, the average bitrate of
// the frames within reach, and the time from the stream's length.
ExtendedInfo ReadAdts(ByteSource& bytes, std::uint64_t length, TagFields fields) {
  ExtendedInfo info;
  info.format = AudioFormatName(AudioFormat::kAac);
  WindowStream stream(bytes, length);
  TagLib::MPEG::File file(&stream, TagLib::ID3v2::FrameFactory::instance(), false);
  std::uint64_t audioStart = 0;
  std::uint64_t audioEnd = length;
  if (file.isValid()) ReadMpegTags(file, info, audioStart, audioEnd, fields);
  const std::uint64_t searchEnd = std::min(length, audioStart + kSyncSearchBytes);
  if (audioStart >= searchEnd) {
    info.refused = "the content is not AAC";
    return info;
  }
  stream.seek(static_cast<long>(audioStart), TagLib::IOStream::Beginning);
  const TagLib::ByteVector window = stream.readBlock(static_cast<unsigned long>(searchEnd - audioStart));
  const auto* data = reinterpret_cast<const unsigned char*>(window.data());
  // The stream starts at the first header followed by another where it says.
  std::size_t first = 0;
  for (; first + 7 <= window.size(); ++first) {
    const auto header = AdtsHeader(data + first);
    if (!header) continue;
    const std::size_t next = first + header->bytes;
    if (next + 7 > window.size() && audioStart + next >= audioEnd) break;  // a stream of one frame
    if (next + 7 <= window.size() && AdtsHeader(data + next)) break;
  }
  const auto header = first + 7 <= window.size() ? AdtsHeader(data + first) : std::nullopt;
  if (!header) {
    info.refused = "the content is not AAC";
    return info;
  }
  info.audio = true;
  info.sampleRateHz = header->sampleRate;
  info.channels = header->channels;
  double frameBits = 0, frameSeconds = 0;
  for (std::size_t at = first; at + 7 <= window.size();) {
    const auto frame = AdtsHeader(data + at);
    if (!frame) break;
    frameBits += frame->bytes * 8.0;
    frameSeconds += static_cast<double>(frame->samples) / frame->sampleRate;
    at += frame->bytes;
  }
  const std::uint64_t begin = audioStart + first;
  const double streamBits = audioEnd > begin ? static_cast<double>(audioEnd - begin) * 8.0 : 0;
  if (frameSeconds > 0 && frameBits > 0) SetTime(info, streamBits / (frameBits / frameSeconds), streamBits);
  return info;
}

bool HasContent(const TagLib::Tag* tag) { return tag && !tag->TagLib::Tag::isEmpty(); }

void AddId3v2Kind(ExtendedInfo& info, TagLib::ID3v2::Tag* tag) {
  if (HasContent(tag)) AddTagKind(info, "ID3v2." + std::to_string(tag->header()->majorVersion()));
}

// An MP4 file holds a video track when a handler in its movie box says
// "vide". Only the top-level boxes' headers and the movie box are read.
bool HoldsVideo(WindowStream& stream, std::uint64_t length) {
  std::uint64_t at = 0;
  for (int boxes = 0; boxes < 1000 && at + 8 <= length; ++boxes) {
    stream.seek(static_cast<long>(at), TagLib::IOStream::Beginning);
    const TagLib::ByteVector header = stream.readBlock(16);
    if (header.size() < 8) return false;
    std::uint64_t size = header.toUInt(0U, true);
    std::uint64_t body = 8;
    if (size == 1 && header.size() == 16) {
      size = header.toLongLong(8U, true);
      body = 16;
    } else if (size == 0) {
      size = length - at;
    }
    if (size < body) return false;
    if (header.mid(4, 4) == "moov") {
      stream.seek(static_cast<long>(at + body), TagLib::IOStream::Beginning);
      const auto movieSize = static_cast<unsigned long>(std::min(size - body, kMaxTagBytes));
      const TagLib::ByteVector movie = stream.readBlock(movieSize);
      for (int found = movie.find("hdlr"); found >= 0; found = movie.find("hdlr", static_cast<unsigned>(found) + 4)) {
        if (movie.mid(static_cast<unsigned>(found) + 12, 4) == "vide") return true;
      }
      return false;
    }
    at += size;
  }
  return false;
}

// FLAC, Ogg, MP4, WAV and AIFF through TagLib's readers of those formats.
ExtendedInfo ReadByTagLib(ByteSource& bytes, std::uint64_t length, AudioFormat format, TagFields fields) {
  ExtendedInfo info;
  info.format = AudioFormatName(format);
  WindowStream stream(bytes, length, true);
  const auto style = TagLib::AudioProperties::Average;
  std::unique_ptr<TagLib::File> file;
  // Each check reads the start of the file; the reader starts there again.
  const auto is = [&stream](bool supported) {
    stream.seek(0, TagLib::IOStream::Beginning);
    return supported;
  };
  switch (format) {
    case AudioFormat::kFlac:
      if (is(TagLib::FLAC::File::isSupported(&stream))) {
        file = std::make_unique<TagLib::FLAC::File>(&stream, TagLib::ID3v2::FrameFactory::instance(), true, style);
      }
      break;
    case AudioFormat::kOgg:
    case AudioFormat::kOpus:
      // An Ogg file may carry Vorbis, Opus or FLAC (ffmpeg's choice for
      // ".oga") whatever its name says.
      if (is(TagLib::Ogg::Vorbis::File::isSupported(&stream))) {
        file = std::make_unique<TagLib::Ogg::Vorbis::File>(&stream, true, style);
        info.format = AudioFormatName(AudioFormat::kOgg);
      } else if (is(TagLib::Ogg::Opus::File::isSupported(&stream))) {
        file = std::make_unique<TagLib::Ogg::Opus::File>(&stream, true, style);
        info.format = AudioFormatName(AudioFormat::kOpus);
      } else if (is(TagLib::Ogg::FLAC::File::isSupported(&stream))) {
        file = std::make_unique<TagLib::Ogg::FLAC::File>(&stream, true, style);
        info.format = "Ogg FLAC";
      }
      break;
    case AudioFormat::kMp4:
      if (is(TagLib::MP4::File::isSupported(&stream))) {
        if (HoldsVideo(stream, length)) {
          info.refused = "a video, not an audio file";
          return info;
        }
        stream.seek(0, TagLib::IOStream::Beginning);
        file = std::make_unique<TagLib::MP4::File>(&stream, true, style);
      }
      break;
    case AudioFormat::kWav:
      if (is(TagLib::RIFF::WAV::File::isSupported(&stream))) {
        file = std::make_unique<TagLib::RIFF::WAV::File>(&stream, true, style);
      }
      break;
    case AudioFormat::kAiff:
      if (is(TagLib::RIFF::AIFF::File::isSupported(&stream))) {
        file = std::make_unique<TagLib::RIFF::AIFF::File>(&stream, true, style);
      }
      break;
    case AudioFormat::kMpeg:
    case AudioFormat::kAac: break;
  }
  if (!file || !file->isValid()) {
    info.refused = std::string("the content is not ") + AudioFormatName(format);
    return info;
  }
  const TagLib::FileRef ref(file.release());
  int alacKbps = 0;
  const TagLib::File* read = ref.file();
  if (HasContent(ref.tag())) ReadTag(ref.tag(), info, fields);
  if (auto* flac = dynamic_cast<TagLib::FLAC::File*>(ref.file())) {
    if (flac->hasXiphComment() && HasContent(flac->xiphComment())) AddTagKind(info, "Vorbis comment");
    if (flac->hasID3v2Tag()) AddId3v2Kind(info, flac->ID3v2Tag());
    if (flac->hasID3v1Tag() && HasContent(flac->ID3v1Tag())) AddTagKind(info, "ID3v1");
    if (flac->audioProperties()) info.bitsPerSample = flac->audioProperties()->bitsPerSample();
  } else if (auto* wav = dynamic_cast<TagLib::RIFF::WAV::File*>(ref.file())) {
    // A WAV file's tag() is its ID3v2 tag alone; its INFO list is the tag
    // when that has nothing.
    if (wav->hasID3v2Tag()) AddId3v2Kind(info, wav->ID3v2Tag());
    if (wav->hasInfoTag() && HasContent(wav->InfoTag())) {
      AddTagKind(info, "RIFF INFO");
      if (!HasContent(ref.tag())) ReadTag(wav->InfoTag(), info, fields);
    }
    if (wav->audioProperties()) info.bitsPerSample = wav->audioProperties()->bitsPerSample();
  } else if (auto* aiff = dynamic_cast<TagLib::RIFF::AIFF::File*>(ref.file())) {
    if (aiff->hasID3v2Tag()) AddId3v2Kind(info, aiff->tag());
    if (aiff->audioProperties()) info.bitsPerSample = aiff->audioProperties()->bitsPerSample();
  } else if (auto* mp4 = dynamic_cast<TagLib::MP4::File*>(ref.file())) {
    if (mp4->hasMP4Tag() && HasContent(mp4->tag())) AddTagKind(info, "MP4");
    if (const auto* properties = mp4->audioProperties()) {
      if (properties->codec() == TagLib::MP4::Properties::ALAC) {
        info.format = "MP4 (ALAC)";
        info.bitsPerSample = properties->bitsPerSample();
        // The ALAC box's bitrate is what the encoder declared, often the
        // most a frame may take: the file's own average is nearer the truth.
        if (properties->lengthInMilliseconds() > 0) {
          alacKbps = static_cast<int>(std::min(
              static_cast<double>(length) * 8.0 / properties->lengthInMilliseconds() + 0.5, 1e6));
        }
      }
    }
  } else if (HasContent(read->tag())) {
    AddTagKind(info, "Vorbis comment");
  }
  if (const TagLib::AudioProperties* properties = ref.audioProperties()) {
    info.sampleRateHz = std::max(properties->sampleRate(), 0);
    info.channels = std::max(properties->channels(), 0);
    const int ms = properties->lengthInMilliseconds();
    info.audio = info.sampleRateHz > 0 || ms > 0;
    if (ms > 0) {
      info.playSeconds = static_cast<std::int32_t>(std::min<std::int64_t>(
          (static_cast<std::int64_t>(ms) + 500) / 1000, std::numeric_limits<std::int32_t>::max()));
    }
    info.bitrateKbps = alacKbps > 0 ? alacKbps : std::clamp(properties->bitrate(), 0, 1000000);
  }
  return info;
}

ExtendedInfo Read(ByteSource& bytes, std::uint64_t length, AudioFormat format, TagFields fields) {
  switch (format) {
    case AudioFormat::kMpeg: return ReadMpeg(bytes, length, fields);
    case AudioFormat::kAac: return ReadAdts(bytes, length, fields);
    default: return ReadByTagLib(bytes, length, format, fields);
  }
}

}  // namespace

std::optional<AudioFormat> AudioFormatOfName(std::string_view name) {
  static constexpr std::pair<std::string_view, AudioFormat> kExtensions[] = {
      {"mp3", AudioFormat::kMpeg}, {"flac", AudioFormat::kFlac}, {"ogg", AudioFormat::kOgg},
      {"oga", AudioFormat::kOgg},  {"opus", AudioFormat::kOpus}, {"m4a", AudioFormat::kMp4},
      {"mp4", AudioFormat::kMp4},  {"aac", AudioFormat::kAac},   {"wav", AudioFormat::kWav},
      {"aif", AudioFormat::kAiff}, {"aiff", AudioFormat::kAiff}};
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return std::nullopt;
  const std::string_view extension = name.substr(dot + 1);
  for (const auto& [known, format] : kExtensions) {
    if (extension.size() == known.size() &&
        std::equal(known.begin(), known.end(), extension.begin(),
                   [](char k, char c) { return k == static_cast<char>(c | (c >= 'A' && c <= 'Z' ? 0x20 : 0)); })) {
      return format;
    }
  }
  return std::nullopt;
}

const char* AudioFormatName(AudioFormat format) {
  switch (format) {
    case AudioFormat::kMpeg: return "MPEG";
    case AudioFormat::kFlac: return "FLAC";
    case AudioFormat::kOgg: return "Ogg Vorbis";
    case AudioFormat::kOpus: return "Opus";
    case AudioFormat::kMp4: return "MP4 (AAC)";
    case AudioFormat::kAac: return "AAC";
    case AudioFormat::kWav: return "WAV";
    case AudioFormat::kAiff: return "AIFF";
  }
  return "";
}

ExtendedInfo ReadExtendedInfo(int directoryFd, const std::string& name, TagFields fields) {
  ExtendedInfo info;
  const AudioFormat format = AudioFormatOfName(name).value_or(AudioFormat::kMpeg);
  const int openError = ReadRegularFileAt(directoryFd, name, [&info, format, fields](int fd, std::uint64_t length) {
    FileSource bytes(fd);
    info = Read(bytes, length, format, fields);
    info.regularFile = true;
  });
  info.openError = openError;
  return info;
}

ExtendedInfo ReadExtendedInfo(const std::string& path, TagFields fields) {
  return ReadExtendedInfo(AT_FDCWD, path, fields);
}

ExtendedInfo ReadExtendedInfoFromBytes(std::string_view bytes, AudioFormat format, TagFields fields) {
  MemorySource source(bytes);
  ExtendedInfo info = Read(source, bytes.size(), format, fields);
  info.regularFile = true;
  return info;
}

std::optional<ExtendedInfo> ReadMpegPlainlyFromBytes(std::string_view bytes) {
  MemorySource source(bytes);
  WindowStream stream(source, bytes.size());
  auto info = ReadMpegPlain(stream, bytes.size());
  if (info) info->regularFile = true;
  return info;
}

}  // namespace trackwise::import
