#!/usr/bin/env bash
# make_wav.sh OUT.wav FRAMES: a 16-bit stereo WAV at 48 kHz, FRAMES frames,
# every byte 0x01 (each sample 0x0101), for plughost's script tests.
set -eu
le32() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $(($1 >> 8 & 255)))\\x$(printf %02x $(($1 >> 16 & 255)))\\x$(printf %02x $(($1 >> 24 & 255)))"; }
data=$(($2 * 4))
{ printf RIFF; le32 $((36 + data)); printf 'WAVEfmt '; le32 16; printf '\x01\x00\x02\x00'; le32 48000; le32 192000
  printf '\x04\x00\x10\x00data'; le32 $data; head -c $data /dev/zero | tr '\0' '\1'; } >"$1"
