#!/usr/bin/env bash
# Makes the committed media in media/ again. Needs ffmpeg and espeak-ng, for this only
# (apt-get install ffmpeg espeak-ng); the build and the tests do not.
set -euo pipefail
cd "$(dirname "$0")/media"

# 4 s, 320x180, 10 frames a second, no sound: about 21 kB.
ffmpeg -hide_banner -loglevel error -y -f lavfi -i "testsrc2=size=320x180:rate=10:duration=4" \
    -c:v libx264 -preset veryslow -crf 38 -pix_fmt yuv420p -movflags +faststart -an video.mp4

# One spoken phrase per language, padded to 2.56 s of 48 kbit/s mono: about 15.5 kB each.
declare -A words=([en]="Next exercise" [ru]="Следующее упражнение" [de]="Nächste Übung"
                  [es]="Siguiente ejercicio" [fr]="Exercice suivant" [it]="Prossimo esercizio")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for code in en ru de es fr it; do
    espeak-ng -v "$code" -s 140 -w "$tmp/$code.wav" "${words[$code]}"
    ffmpeg -hide_banner -loglevel error -y -i "$tmp/$code.wav" -af "apad=whole_dur=2.5" -ac 1 -ar 22050 \
        -c:a libmp3lame -b:a 48k "sound_$code.mp3"
done
