#!/usr/bin/env bash
# Makes the MP3 files of tests/data/mp3 with ffmpeg (not needed to build or
# test: the files are kept in the repository) and prints what ffprobe says of
# each, which the extended reader's tests expect within one second.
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
