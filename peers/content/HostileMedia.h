#pragma once

#include <cstddef>
#include <string>

// Files that a hostile content server could serve in place of a sound or a video, made at test
// time: small on the wire, costly to whoever reads them as the wrong format.
namespace peers::hostile_media {

// A gzip of a game-music tune followed by `inflatedBytes` zeros: about a thousandth of that on the
// wire, a reader that takes gzipped game music inflates all of it.
std::string gzippedGameMusic(std::size_t inflatedBytes);

// A second of 8 kHz mono PCM in a WAVE file: a real sound, in a container the application does
// not play.
std::string waveSound();

// Pictures of many pixels in few bytes, grey all over: a baseline JPEG of about a quarter of a
// byte a block of 8 × 8 pixels, and a PNG whose rows deflate to almost nothing.
std::string hugeJpeg(int width, int height);
std::string hugePng(int width, int height);

}  // namespace peers::hostile_media
