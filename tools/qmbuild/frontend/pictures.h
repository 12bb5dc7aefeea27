// The front end's sprites, drawn from code at 4 bits a pixel with a
// 16-colour palette (the resource file's encoding: first pixel in the low
// nibble, colours R in the low byte and alpha 0x80 opaque).
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "tools/qmbuild/ui_resource_writer.h"

namespace fedata {

// The highlight bar: an orange band that fades out at its ends and edges (128 x 32).
bool barSprite(UiSprite& out, std::string* error);
// A track's picture (128 x 128): its world's centre line seen from above, the
// start marked, and its code written under it. False for an unknown code.
bool trackSprite(const std::string& code, UiSprite& out, std::string* error);
// Rider k's picture (128 x 128): a figure in the rider's colours and the four
// skill levels of the game's rider table as bars.
bool riderSprite(int k, UiSprite& out, std::string* error);
// Bike k's picture (128 x 64): a side view in its engine class's colour and its number.
bool bikeSprite(int k, UiSprite& out, std::string* error);
// The colour rider k's picture shows him in, and bike k's picture the bike
// (r, g, b); the race's models take theirs from here too.
std::array<uint8_t, 3> riderHue(int k);
std::array<uint8_t, 3> bikeHue(int k);
// A trophy cup (32 x 32).
bool trophySprite(UiSprite& out, std::string* error);

}  // namespace fedata
