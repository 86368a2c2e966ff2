// MP3 files for tests: a frame header at offset 0, a length (the file is
// sparse beyond the bytes written) and an optional ID3v1 tag at the end.
#pragma once

#include <cstdint>
#include <string>

namespace trackwise::test {

// MPEG-1 Layer III, 128 kbit/s, 44.1 kHz.
inline const std::string kHeader128 = "\xFF\xFB\x90";

// 128 bytes of ID3v1 tag: "TAG", the five fields padded with NUL, genre 0.
std::string Id3v1Bytes(const std::string& title, const std::string& artist, const std::string& album,
                       const std::string& year, const std::string& comment);

// Writes `head` at the start of `path`, makes the file `length` bytes long
// and, when given, puts `tag` in its last 128 bytes.
void WriteMp3(const std::string& path, const std::string& head = kHeader128, std::uint64_t length = 4000000,
              const std::string& tag = "");

// Writes an MP3 file that players decode: `seconds` of silence as MPEG-1
// Layer III frames (32 kbit/s, 32 kHz, mono) with empty side information.
void WriteSilentMp3(const std::string& path, int seconds);

}  // namespace trackwise::test
