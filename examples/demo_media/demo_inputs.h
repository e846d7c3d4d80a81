// The demo's generated media, small enough to make in well under a second.
#pragma once
#include <string>

// dir/tone.wav: 2 s of stereo at 48 kHz, 440 Hz fading in on the left and
// 660 Hz fading out on the right.
bool write_tone(const std::string& dir);
// dir/frames/frame_000.png ... frame_059.png, 320 x 120: the left half a
// moving colour picture, the right half its opacity (a white disc on black).
bool write_frames(const std::string& dir);
// dir/scene.png (cool colours) and dir/reference.png (warm colours),
// 256 x 160 each, and dir/stacked.png: the scene above the reference, one
// buffer for a single script run that measures one and recolours the other.
bool write_pictures(const std::string& dir);
