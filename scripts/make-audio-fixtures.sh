#!/usr/bin/env bash
# Writes the small recordings of tests/fixtures/audio/ that come as authors' recorders and editors leave them,
# rather than as the guide's own recorder writes them. The tests use the files kept in the repository; this script
# only makes them anew. It needs the ffmpeg command (not a dependency of the guide), which it installs when missing.
#
# Every file holds a staircase of tones, 0.5 s a step, each step 100 Hz higher than the last from 400 Hz on, at half
# of full scale: the step heard tells where in the recording the sound comes from.
set -euo pipefail
cd "$(dirname "$0")/.."
out=tests/fixtures/audio

if ! command -v ffmpeg >/dev/null; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends ffmpeg
fi

# The staircase, phase-continuous so that no step begins with a click: step k = floor(2t) has come through
# 200k + 25k(k-1) turns by its start.
staircase() {
  local seconds=$1 rate=$2
  local k="floor(2*t)"
  echo "aevalsrc=exprs='0.5*sin(2*PI*(200*$k+25*$k*($k-1)+(400+100*$k)*(t-0.5*$k)))':s=$rate:d=$seconds"
}

# Bit-exact output, so that a second run writes the same bytes.
ffmpeg_quiet() { ffmpeg -hide_banner -loglevel error -nostdin -y "$@"; }
exact=(-fflags +bitexact -flags:a +bitexact)

# A browser's recorder writes WebM as it records: no length in the header and no index, since it cannot go back.
ffmpeg_quiet -f lavfi -i "$(staircase 3 48000)" -c:a libopus -b:a 48k "${exact[@]}" -f webm - >"$out/staircase-3s-recorder.webm"

# A variable-rate MP3 without the Xing or VBRI frame that tells its length: a second of noise, which takes many bits
# a frame, before two seconds of the staircase, which take few. Its first frame's rate says the file is far shorter.
ffmpeg_quiet -f lavfi -i "anoisesrc=d=1:c=white:r=44100:a=0.5:seed=1" -f lavfi -i "$(staircase 2 44100)" \
  -filter_complex "[0:a][1:a]concat=n=2:v=0:a=1" -ac 1 -c:a libmp3lame -q:a 4 -write_xing 0 "${exact[@]}" \
  "$out/noise-then-staircase-3s-vbr-without-header.mp3"

# A WAV written to a pipe: its sizes could not be filled in once the sound was written.
ffmpeg_quiet -f lavfi -i "$(staircase 3 8000)" -c:a pcm_s16le "${exact[@]}" -f wav - >"$out/staircase-3s-pipe.wav"
