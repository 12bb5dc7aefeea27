// The texture sheets of the rider and bike models: where each part of a
// model takes its colours from (rectangles in s, t) and the painters that
// fill a sheet in one rider's or bike's colours, with its number, at any
// size (64 x 64 in the common master file, 128 x 128 in the high-detail
// files). 8-bit indexed, a palette of at most 16 colours.
//
// A bike has one sheet. A rider has two, suit (jersey, sleeves, pants) and
// gear (helmet, goggles, gloves, boots, knee guards), for the two materials
// of his middle and detailed models; his low model's one material reads a
// combined sheet, the suit in the left half and the gear in the right.
//
// The colours are the ones the rider-choice and bike-choice screens show
// (tools/qmbuild/frontend/pictures.h), and the number is the one they show.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/qmbuild/common/racer_shapes.h"
#include "tools/qmbuild/graphics_file_writer.h"

namespace qmbuild::sheets {

using shapes::UvRect;

// Bike sheet.
constexpr UvRect kPlate{0, 0, 0.5f, 0.25f};          // number plate: the number on the bike's colour, framed
constexpr UvRect kBody{0.5f, 0, 0.75f, 0.25f};       // plastics
constexpr UvRect kSeat{0.75f, 0, 1, 0.25f};          // seat cover
constexpr UvRect kRim{0, 0.25f, 0.5f, 0.75f};        // a wheel's side: sidewall, rim, spokes, hub (the inscribed disc)
constexpr UvRect kTread{0.5f, 0.25f, 0.75f, 0.75f};  // knobs: s round the tyre, t across it
constexpr UvRect kMetal{0.75f, 0.25f, 0.875f, 0.5f};
constexpr UvRect kEngine{0.875f, 0.25f, 1, 0.5f};  // cases with cooling fins across t
constexpr UvRect kChrome{0.75f, 0.5f, 0.875f, 0.75f};
constexpr UvRect kBlack{0.875f, 0.5f, 1, 0.75f};
constexpr UvRect kSidePlate{0, 0.75f, 0.5f, 1};   // side panel: the number, smaller, on white
constexpr UvRect kGraphic{0.5f, 0.75f, 0.75f, 1};  // shroud graphics: the colour with a dark flash
constexpr UvRect kExhaust{0.75f, 0.75f, 1, 1};     // silencer: silver, its end cap dark (t 1)

// Rider suit sheet.
constexpr UvRect kJersey{0, 0, 0.75f, 0.5f};  // torso: s round it (a quarter on, the back), t waist (1) to neck (0)
constexpr UvRect kSleeve{0.75f, 0, 1, 0.25f};
constexpr UvRect kSecond{0.75f, 0.25f, 0.875f, 0.5f};  // the second colour (trim)
constexpr UvRect kDark{0.875f, 0.25f, 1, 0.5f};
constexpr UvRect kPants{0, 0.5f, 0.75f, 1};  // s round the leg, a stripe down the outside
constexpr UvRect kBelt{0.75f, 0.5f, 1, 1};

// Rider gear sheet.
constexpr UvRect kHelmet{0, 0, 0.5f, 0.5f};  // s round the shell (a quarter on, the back), t crown (0) to rim (1)
constexpr UvRect kPeak{0.5f, 0, 0.75f, 0.25f};
constexpr UvRect kGoggles{0.75f, 0, 1, 0.25f};  // the lens, framed
constexpr UvRect kGlove{0.5f, 0.25f, 0.75f, 0.5f};
constexpr UvRect kStrap{0.75f, 0.25f, 1, 0.5f};
constexpr UvRect kBoot{0, 0.5f, 0.5f, 1};  // s round the boot, t top (0) to sole (1): buckles and a black sole
constexpr UvRect kKnee{0.5f, 0.5f, 0.75f, 0.75f};
constexpr UvRect kChin{0.75f, 0.5f, 1, 0.75f};

// A rectangle drawn in `from` moved `by` texels of a sheet `side` texels wide inward, so sampling
// at its edge does not catch its neighbour.
UvRect inset(UvRect r, float by = 1.5f, float side = 64);
// The low rider model's rectangle: the suit's rectangle `r` in the combined sheet's left half, the gear's
// in its right.
UvRect combinedSuit(UvRect r);
UvRect combinedGear(UvRect r);

enum class RiderSheet { kSuit, kGear, kCombined };

// A painted sheet: `side` x `side` palette indices, row by row from the top.
struct SheetPicture {
  uint32_t side = 0;
  std::vector<uint8_t> indices;
  std::vector<GfxColour> palette;
  // The colour at s, t (0-1; clamped to the sheet).
  GfxColour at(float s, float t) const;
};

// Rider `rider` (0-8, as the rider-choice screen lists them) and bike `bike` (0-12; the bike-choice
// screen lists 0-9) painted `side` x `side`, and written as an 8-bit graphics file named `name`.
bool paintRiderSheet(uint32_t rider, RiderSheet sheet, uint32_t side, SheetPicture& out, std::string* error);
bool paintBikeSheet(uint32_t bike, uint32_t side, SheetPicture& out, std::string* error);
bool riderSheet(uint32_t rider, RiderSheet sheet, uint32_t side, const std::string& name, std::vector<uint8_t>& out,
                std::string* error);
bool bikeSheet(uint32_t bike, uint32_t side, const std::string& name, std::vector<uint8_t>& out, std::string* error);

}  // namespace qmbuild::sheets
