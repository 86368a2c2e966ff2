#include "import/extended_reader.h"

#include <apefooter.h>
#include <apetag.h>
#include <fcntl.h>
#include <id3v2header.h>
#include <id3v2tag.h>
#include <mpegfile.h>
#include <mpegheader.h>
#include <tag.h>
#include <tiostream.h>
#include <unistd.h>
#include <xingheader.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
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

  WindowStream(ByteSource& bytes, std::uint64_t length) : bytes_(bytes), length_(length) {
    head_.resize(std::min(kKept, length_));
    head_.resize(bytes_.ReadSome(0, head_.data(), head_.size()));
    const std::uint64_t tailStart = length_ - std::min(kKept, length_);
    if (head_.size() == length_) {
      // A small file: the head holds it whole, and so the tail.
      tail_.assign(head_.begin() + static_cast<std::ptrdiff_t>(tailStart), head_.end());
    } else {
      tail_.resize(length_ - tailStart);
      tail_.resize(bytes_.ReadSome(tailStart, tail_.data(), tail_.size()));
    }
    tailStart_ = tailStart;
    // The head reaches past an ID3v2 tag (as its header gives its size) by
    // the frame search and one more frame.
    std::uint64_t tag = 0;
    if (head_.size() >= 10) {
      const TagLib::ByteVector header(head_.data(), 10);
      if (header.startsWith(TagLib::ID3v2::Header::fileIdentifier())) {
        tag = TagLib::ID3v2::Header(header).completeTagSize();
      }
    }
    headEnd_ = std::min(length_, tag + kSyncSearchBytes + 8 * 1024);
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
    if (begin + n <= head_.size()) {
      std::memcpy(out.data(), head_.data() + begin, n);
      got = n;
    } else if (begin >= tailStart_ && begin + n <= tailStart_ + tail_.size()) {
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
  std::vector<char> head_, tail_;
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

ExtendedInfo Read(ByteSource& bytes, std::uint64_t length) {
  ExtendedInfo info;
  WindowStream stream(bytes, length);
  TagLib::MPEG::File file(&stream, TagLib::ID3v2::FrameFactory::instance(), false);
  if (!file.isValid()) return info;

  if (const TagLib::Tag* tag = file.tag()) {
    info.title = Utf8(tag->title());
    info.artist = Utf8(tag->artist());
    info.album = Utf8(tag->album());
    info.comment = Utf8(tag->comment());
    info.genre = Utf8(tag->genre());
    info.track = tag->track();
    info.year = tag->year();
  }
  std::uint64_t audioStart = 0;
  std::uint64_t audioEnd = length;
  const auto addKind = [&info](const std::string& kind) { info.tags += (info.tags.empty() ? "" : ", ") + kind; };
  if (file.hasID3v2Tag()) {
    const TagLib::ID3v2::Header* header = file.ID3v2Tag()->header();
    addKind("ID3v2." + std::to_string(header->majorVersion()));
    audioStart = header->completeTagSize();
  }
  if (file.hasAPETag()) {
    addKind("APE");
    audioEnd -= std::min<std::uint64_t>(audioEnd, file.APETag()->footer()->completeTagSize());
  }
  if (file.hasID3v1Tag()) {
    addKind("ID3v1");
    audioEnd -= std::min<std::uint64_t>(audioEnd, 128);
  }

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
        const TagLib::MPEG::Header frame(&file, static_cast<long>(at), false);
        if (!frame.isValid() || frame.frameLength() <= 0 || frame.bitrate() <= 0 || frame.sampleRate() <= 0) break;
        frameBits += frame.frameLength() * 8.0;
        frameSeconds += static_cast<double>(frame.samplesPerFrame()) / frame.sampleRate();
        at += static_cast<std::uint64_t>(frame.frameLength());
      }
      const double bitsPerSecond = frameSeconds > 0 ? frameBits / frameSeconds : header.bitrate() * 1000.0;
      bits = static_cast<double>(streamBytes) * 8.0;
      seconds = bits / bitsPerSecond;
    }
    if (seconds > 0) {
      const double rounded = std::nearbyint(seconds);
      info.playSeconds = rounded >= std::numeric_limits<std::int32_t>::max()
                             ? std::numeric_limits<std::int32_t>::max()
                             : static_cast<std::int32_t>(rounded);
      info.bitrateKbps = static_cast<int>(std::min(std::nearbyint(bits / seconds / 1000.0), 1e6));
    }
    break;
  }
  return info;
}

}  // namespace

ExtendedInfo ReadExtendedInfo(int directoryFd, const std::string& name) {
  ExtendedInfo info;
  const int openError = ReadRegularFileAt(directoryFd, name, [&info](int fd, std::uint64_t length) {
    FileSource bytes(fd);
    info = Read(bytes, length);
    info.regularFile = true;
  });
  info.openError = openError;
  return info;
}

ExtendedInfo ReadExtendedInfo(const std::string& path) { return ReadExtendedInfo(AT_FDCWD, path); }

ExtendedInfo ReadExtendedInfoFromBytes(std::string_view bytes) {
  MemorySource source(bytes);
  ExtendedInfo info = Read(source, bytes.size());
  info.regularFile = true;
  return info;
}

}  // namespace trackwise::import
