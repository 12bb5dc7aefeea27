// The racers' contact sheet: every bike and rider, and each stunt at the
// middle of its motion, drawn through the race's own views (the bike view and
// the rider view as a one-player race builds them for the player, so at full
// detail) into the software GS, and laid out as one RGBA picture.
//
// Each racer is a one-player race on the outdoor track o01 with the chosen
// rider and bike; after its set-up pictures the views of every other object
// are set aside and the race's camera is placed by hand, so each shot shows
// the racer alone on a grey ground colour. A racer takes two shots, the left
// side and a three-quarter front; a stunt shot looks at rider 0 on bike 0
// from a three-quarter rear, the chase camera's side of the bike.
//
// The riding-state motions (with --motions) are rider 0 on bike 0 from the
// same three-quarter rear, each motion a row of four shots over its time (a
// quarter, half and three quarters of its length, and its last frame the views
// show); the crash motions, which the race plays on the thrown rider, without
// the bike.
//
// Layout: shots of kShotWidth x kShotHeight (the screen halved) with a gutter
// of kGutter between them; the racers two a row (side, front, side, front),
// then the stunts four a row in the stunt table's order, then the motions a
// row each. Each racer's side shot, each stunt shot and each motion shot is
// labelled in its top-left corner (white DejaVu letters of kLabelPixels on a
// dark band): "racer 3: rider 4 Jolie Vance, bike 4" (rider and bike numbered
// as the menus show them), "stunt 1: No Foot CanCan" (the number --stunts takes, the
// name the heads-up display gives it), "wheelie, 1/2".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qmsheet {

constexpr uint32_t kShotWidth = 320, kShotHeight = 224, kGutter = 4;
constexpr uint8_t kGround[3] = {96, 104, 112};  // what shows where nothing was drawn
constexpr uint32_t kLabelPixels = 14, kLabelMargin = 3;
constexpr uint32_t kLabelHeight = kLabelPixels + 2 * kLabelMargin + 4;  // the band's rows, from the shot's top
constexpr uint8_t kLabelBand = 24;  // the grey behind a label's letters

struct SheetOptions {
  std::string dataFolder;  // the disc (qmbuild's output folder)
  uint32_t racers = 12;    // racer i rides bike i % 12 and is rider i % 9
  std::vector<uint32_t> stunts;  // stunt numbers (0-25) to show
  bool motions = false;          // the strip of riding-state motions
};

// A row of the motion strip: the rider and bike motions the race plays together in that state.
struct SheetMotion {
  const char* name;
  uint32_t rider, bike;
  bool mirrored;  // played mirrored (the right-hand lean)
  bool crash;     // the thrown rider alone
};
const std::vector<SheetMotion>& sheetMotions();
constexpr uint32_t kMotionShots = 4;  // shots a motion row

struct SheetPicture {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> rgba;
};

// The labels the shots carry.
std::string racerLabel(uint32_t racer);
std::string stuntLabel(uint32_t stunt);
std::string motionLabel(const SheetMotion& motion, uint32_t column);

// Where shot `column` of racer `racer` (0 side, 1 front), or stunt shot `k` (its place in the
// options' list), sits in the sheet: its top-left corner.
void racerShotOrigin(uint32_t racer, uint32_t column, uint32_t& x, uint32_t& y);
void stuntShotOrigin(const SheetOptions& options, uint32_t k, uint32_t& x, uint32_t& y);
// Shot `column` (0-3) of motion row `row` (its place in sheetMotions()).
void motionShotOrigin(const SheetOptions& options, uint32_t row, uint32_t column, uint32_t& x, uint32_t& y);

// The console as qmrace starts it, on the disc `folder` (once a process: a later call's folder is
// not read), and the common master file it loaded, or null when the disc has none.
void* startRacerConsole(const std::string& folder);

// Starts the console on `options.dataFolder` (once a process) and draws the sheet. False with
// `error` set when the disc cannot be read or a racer's views are missing.
bool drawRacerSheet(const SheetOptions& options, SheetPicture& out, std::string* error);

}  // namespace qmsheet
