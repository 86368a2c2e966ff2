#!/usr/bin/env bash
# Makes the audio files of tests/data/mp3 and tests/data/formats with ffmpeg
# (not needed to build or test: the files are kept in the repository). For
# the MP3 files it prints what ffprobe says of each, which the extended
# reader's tests expect within one second; for the other formats it writes
# ffprobe's figures to tests/data/formats/expected.tsv, which the tests read.
set -euo pipefail
cd "$(dirname "$0")/../tests/data/mp3"
command -v ffmpeg >/dev/null || { echo "make-test-corpus: needs ffmpeg" >&2; exit 1; }

# A tone with some noise over it, so that VBR frames differ in size.
source=(-f lavfi -i "sine=frequency=440:duration=SECONDS" -f lavfi -i "anoisesrc=color=pink:amplitude=0.3:seed=42:duration=SECONDS"
        -filter_complex "[0:a][1:a]amix=inputs=2:duration=shortest")
make() {  # make FILE SECONDS ARGS...
  local file=$1 seconds=$2
  shift 2
  ffmpeg -hide_banner -loglevel error -y "${source[@]//SECONDS/$seconds}" -ac 1 -c:a libmp3lame "$@" "$file"
}
tags=(-metadata title="Song Title" -metadata artist="The Band" -metadata album="First Album" -metadata track="3/12")

make id3v23_cbr.mp3 4 -ar 22050 -b:a 32k -id3v2_version 3 "${tags[@]}"
make id3v24_cbr.mp3 3 -ar 24000 -b:a 40k -id3v2_version 4 -metadata title="Vier" -metadata artist="Ünïcödé Artist" \
  -metadata album="Album 2.4" -metadata track="7"
make vbr_xing.mp3 6 -ar 44100 -q:a 6 -id3v2_version 3 -metadata title="Variable" -metadata artist="The Band" \
  -metadata album="First Album" -metadata track="11"
make vbr_noxing.mp3 6 -ar 44100 -q:a 6 -write_xing 0 -id3v2_version 3 -metadata title="No Header" -metadata track="2"
make cbr_notag.mp3 3 -ar 22050 -b:a 32k -id3v2_version 0 -write_xing 0
# ffmpeg writes an ID3v1 tag only beside an ID3v2 one: the ID3v2 tag is cut off.
make with_v2.tmp 3 -f mp3 -ar 22050 -b:a 32k -id3v2_version 3 -write_id3v1 1 -write_xing 0 \
  -metadata title="Old Style" -metadata artist="Tag One" -metadata album="Ancient" -metadata track="5"
read -r -a size < <(od -An -tu1 -j6 -N4 with_v2.tmp)
tail -c +$(((size[0] << 21 | size[1] << 14 | size[2] << 7 | size[3]) + 11)) with_v2.tmp >id3v1_only.mp3
rm with_v2.tmp

for file in *.mp3; do
  printf '%-18s %s\n' "$file" "$(ffprobe -v error -show_entries format=duration,bit_rate -of csv=p=0 "$file")"
done

# The other formats: each at two settings, tagged and untagged, one with
# tags in other scripts, and one whose content is not what its name says.
mkdir -p ../formats
cd ../formats
rm -f ./*.flac ./*.ogg ./*.opus ./*.m4a ./*.wav ./*.aif ./*.aiff ./*.mp4 ./*.oga ./*.aac expected.tsv
other() {  # other FILE SECONDS ARGS...
  local file=$1 seconds=$2
  shift 2
  ffmpeg -hide_banner -loglevel error -y "${source[@]//SECONDS/$seconds}" "$@" "$file"
}
tagged=(-metadata title="Song Title" -metadata artist="The Band" -metadata album="First Album" -metadata track="3")
other flac_16_44.flac 4 -ac 2 -ar 44100 -c:a flac -sample_fmt s16 "${tagged[@]}"
other flac_24_96.flac 3 -ac 2 -ar 96000 -c:a flac -sample_fmt s32 -bits_per_raw_sample 24 -metadata title="High Res" \
  -metadata track="9"
other vorbis_q3.ogg 5 -ac 2 -ar 44100 -c:a libvorbis -q:a 3 "${tagged[@]}"
other vorbis_q6.oga 4 -ac 1 -ar 48000 -c:a libvorbis -q:a 6 -f ogg
# FLAC in Ogg: ffmpeg's own choice for ".oga". (The file in the repository
# was made from the first second of flac_16_44.flac with
# `flac --ogg --no-padding -T TITLE="Ogg FLAC" -T TRACKNUMBER=4`.)
other flac_in_ogg.oga 1 -ac 2 -ar 44100 -sample_fmt s16 -metadata title="Ogg FLAC" -metadata track="4"
other opus_64.opus 5 -ac 2 -ar 48000 -c:a libopus -b:a 64k -metadata title="Песня о море" -metadata artist="Оркестр" \
  -metadata album="日本の歌" -metadata track="12"
other opus_128.opus 4 -ac 2 -ar 48000 -c:a libopus -b:a 128k "${tagged[@]}"
other aac_cbr.m4a 5 -ac 2 -ar 44100 -c:a aac -b:a 128k "${tagged[@]}"
other aac_vbr.m4a 5 -ac 2 -ar 44100 -c:a aac -q:a 1.5 -metadata title="Variable AAC" -metadata track="4"
other alac.m4a 1 -ac 1 -ar 8000 -c:a alac -metadata title="Lossless" -metadata track="1"
other aac_notag.mp4 3 -ac 1 -ar 22050 -c:a aac -b:a 64k -map_metadata -1 -fflags +bitexact
other adts.aac 4 -ac 2 -ar 44100 -c:a aac -b:a 96k -f adts -write_id3v2 1 -metadata title="Raw Stream" -metadata track="2"
other pcm.wav 2 -ac 2 -ar 44100 -c:a pcm_s16le -metadata title="Wave Title" -metadata track="6"
other pcm_notag.wav 1 -ac 1 -ar 22050 -c:a pcm_s16le -map_metadata -1 -fflags +bitexact
other pcm.aiff 2 -ac 2 -ar 44100 -c:a pcm_s16be -write_id3v2 1 "${tagged[@]}"
other pcm_notag.aif 1 -ac 1 -ar 8000 -c:a pcm_s16be -map_metadata -1 -fflags +bitexact
# Ogg Vorbis bytes under a FLAC name, and a video.
cp vorbis_q3.ogg not_really.flac
ffmpeg -hide_banner -loglevel error -y -f lavfi -i "testsrc=duration=1:size=32x24:rate=5" -f lavfi \
  -i "sine=frequency=440:duration=1" -c:v libx264 -pix_fmt yuv420p -c:a aac -b:a 32k -shortest video.mp4

# Small tagged seeds from which trackwise-bench import --all-formats makes
# its tree of mixed formats.
mkdir -p seeds
rm -f seeds/*
for seed in seed.flac:flac seed.ogg:libvorbis seed.opus:libopus seed.m4a:aac seed.wav:pcm_s16le seed.aiff:pcm_s16be; do
  other "seeds/${seed%%:*}" 0.5 -ac 1 -ar 8000 -c:a "${seed##*:}" -write_id3v2 1 "${tagged[@]}" 2>/dev/null ||
    other "seeds/${seed%%:*}" 0.5 -ac 1 -ar "$([ "${seed##*:}" = libopus ] && echo 48000 || echo 8000)" \
      -c:a "${seed##*:}" "${tagged[@]}"
done

{
  printf 'file\tseconds\tkbps\ttitle\ttrack\n'
  for file in *.flac *.ogg *.oga *.opus *.m4a *.mp4 *.aac *.wav *.aiff *.aif; do
    [ "$file" = not_really.flac ] || [ "$file" = video.mp4 ] && continue
    IFS=, read -r seconds bits < <(ffprobe -v error -show_entries format=duration,bit_rate -of csv=p=0 "$file")
    title=$(ffprobe -v error -show_entries format_tags=title:stream_tags=title -of default=nw=1:nk=1 "$file" | head -n1)
    track=$(ffprobe -v error -show_entries format_tags=track:stream_tags=track -of default=nw=1:nk=1 "$file" | head -n1)
    printf '%s\t%s\t%s\t%s\t%s\n' "$file" "$seconds" "$((bits / 1000))" "$title" "${track%%/*}"
  done
} >expected.tsv
cat expected.tsv
