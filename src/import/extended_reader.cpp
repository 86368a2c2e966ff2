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
#include <mpegheader.h>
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

std::string Utf8(const TagLib::String& text) {
  std::string out = text.to8Bit(true);
  // A tag may hold NULs and stray bytes; the catalogue gets clean UTF-8.
  out.erase(std::remove(out.begin(), out.end(), '\0'), out.end());
  return IsValidUtf8(out) ? out : Windows1252ToUtf8(out);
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
  const bool padded = (b[2] & 0x02) != 0;
  frame.bytes = static_cast<std::uint32_t>(frame.samples * bitrate * 125 / frame.sampleRate +
                                           (padded ? (layer == 0 ? 4 : 1) : 0));
  if (frame.bytes == 0) return std::nullopt;
  return frame;
}

ExtendedInfo ReadMpeg(ByteSource& bytes, std::uint64_t length, TagFields fields) {
  ExtendedInfo info;
  info.format = AudioFormatName(AudioFormat::kMpeg);
  WindowStream stream(bytes, length);
  TagLib::MPEG::File file(&stream, TagLib::ID3v2::FrameFactory::instance(), false);
  if (!file.isValid()) return info;

  std::uint64_t audioStart = 0;
  std::uint64_t audioEnd = length;
  ReadMpegTags(file, info, audioStart, audioEnd, fields);

  // The first frame within reach after the tag; TagLib checks that the
  // next one follows where this one says.
  const std::uint64_t searchEnd = std::min(length, audioStart + kSyncSearchBytes);
  if (audioStart >= searchEnd) return info;
  file.seek(static_cast<long>(audioStart));
  const TagLib::ByteVector window = file.readBlock(static_cast<unsigned long>(searchEnd - audioStart + 3));
  const auto* data = reinterpret_cast<const unsigned char*>(window.data());
  for (std::size_t i = 0; i + 3 < window.size() && audioStart + i < searchEnd; ++i) {
    if (!MayBeFrame(data + i)) continue;
    const long offset = static_cast<long>(audioStart + i);
    const TagLib::MPEG::Header header(&file, offset, true);
    if (!header.isValid() || header.sampleRate() <= 0) continue;

    info.audio = true;
    info.sampleRateHz = header.sampleRate();
    info.channels = header.channelMode() == TagLib::MPEG::Header::SingleChannel ? 1 : 2;
    const std::uint64_t streamBytes = audioEnd > static_cast<std::uint64_t>(offset) ? audioEnd - offset : 0;
    file.seek(offset);
    const TagLib::MPEG::XingHeader xing(file.readBlock(static_cast<unsigned long>(header.frameLength())));
    double seconds = 0;
    double bits = 0;
    if (xing.isValid() && xing.totalFrames() > 0 && header.samplesPerFrame() > 0) {
      info.vbrHeader = true;
      seconds = static_cast<double>(xing.totalFrames()) * header.samplesPerFrame() / header.sampleRate();
      bits = (xing.totalSize() > 0 ? static_cast<double>(xing.totalSize()) : static_cast<double>(streamBytes)) * 8.0;
    } else if (header.bitrate() > 0) {
      // Without such a header the frames within reach give the average
      // bitrate (one frame of a VBR file says little), and the stream's
      // length the time.
      double frameBits = 0;
      double frameSeconds = 0;
      for (std::uint64_t at = static_cast<std::uint64_t>(offset); at + 4 <= searchEnd;) {
        const std::size_t index = static_cast<std::size_t>(at - audioStart);
        const auto frame = index + 4 <= window.size() ? MpegFrameAt(data + index) : std::nullopt;
        if (!frame) break;
        frameBits += frame->bytes * 8.0;
        frameSeconds += static_cast<double>(frame->samples) / frame->sampleRate;
        at += frame->bytes;
      }
      const double bitsPerSecond = frameSeconds > 0 ? frameBits / frameSeconds : header.bitrate() * 1000.0;
      bits = static_cast<double>(streamBytes) * 8.0;
      seconds = bits / bitsPerSecond;
    }
    SetTime(info, seconds, bits);
    break;
  }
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
      // An Ogg file may carry Vorbis or Opus whatever its name says.
      if (is(TagLib::Ogg::Vorbis::File::isSupported(&stream))) {
        file = std::make_unique<TagLib::Ogg::Vorbis::File>(&stream, true, style);
        info.format = AudioFormatName(AudioFormat::kOgg);
      } else if (is(TagLib::Ogg::Opus::File::isSupported(&stream))) {
        file = std::make_unique<TagLib::Ogg::Opus::File>(&stream, true, style);
        info.format = AudioFormatName(AudioFormat::kOpus);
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

}  // namespace trackwise::import
