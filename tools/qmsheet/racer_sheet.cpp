/*
 * Draws a contact sheet from real races run on the headless console and the software GS.
 * drawRacerSheet starts the console, sizes the sheet and makes Studios, each of which starts a
 * race and takes over its view. For a shot the motions are set first, then the camera, then the
 * picture is rendered and copied; the label comes last because a shot overwrites its whole
 * rectangle. A Studio works through globals such as gameOptions and CQmGame's view and bike, so
 * one must end before the next begins. The shot-origin functions share one grid: racer rows, then
 * stunt rows, then motion rows.
 */
#include "tools/qmsheet/racer_sheet.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "engine/anim/anim.h"
#include "engine/anim/anim_pose.h"
#include "engine/base/device_table.h"
#include "engine/base/vector_matrix.h"
#include "engine/frame/display_env.h"
#include "engine/frame/draw_tag.h"
#include "engine/frame/engine_state.h"
#include "engine/frame/frame.h"
#include "game/bike/phys_bike.h"
#include "game/model/file_manager.h"
#include "game/model/model.h"
#include "game/program/headless_start.h"
#include "game/race/race.h"
#include "game/records/attributes.h"
#include "game/records/game_options.h"
#include "game/records/race_state.h"
#include "game/records/stunt_motions.h"
#include "game/records/stunt_table.h"
#include "game/records/stunt_tree.h"
#include "game/render/camera.h"
#include "game/render/racer_views.h"
#include "game/render/rider_bike_bones.h"
#include "game/render/rider_states.h"
#include "platform/gs/display.h"
#include "platform/gs/writer_map.h"
#include "tools/qmbuild/font_writer.h"

namespace qmsheet {
namespace {

constexpr uint32_t kSetUpPictures = 8;  // the race's own pictures before the views are taken over
constexpr uint32_t kRidingRider = MOTION_R_RIDING, kRidingBike = MOTION_B_RIDING;

}  // namespace

// The static runs its initialiser once per process, so the first call's folder is used for good
// and later folders are ignored. The result of loadFile is kept the same way, a null included.
void* startRacerConsole(const std::string& folder) {
  static void* common = [&]() -> void* {
    startHeadlessConsole(folder.c_str());
    gsDisplaySetWatched(true);
    x_DeviceTable()->FnPrint = [](const char*) {};  // the race's console lines are not the sheet's
    return CFileManager::getFileManager()->loadFile("COMMON\\qm02dat.bin");
  }();
  return common;
}

namespace {

// Fills the global options the next race starts from, so it must run before CQmGame is made. The
// rider and bike come from remainders: racer 10 is rider 1 on bike 10, counted from 0.
void raceOptions(uint32_t racer) {
  std::memset(&gameOptions.rider, 0, sizeof gameOptions.rider);
  gameOptions.rider[0] = static_cast<int32_t>(racer % kQmRiders);
  gameOptions.bike[0] = static_cast<int32_t>(racer % kQmBikes);
  // The second slot takes number 1 when the racer has 0, otherwise 0, so it never shares the
  // racer's rider or bike.
  gameOptions.rider[1] = gameOptions.rider[0] == 0 ? 1 : 0;
  gameOptions.bike[1] = gameOptions.bike[0] == 0 ? 1 : 0;
  gameOptions.presetHumanControls[0] = gameOptions.presetHumanControls[1] = 0;
  gameOptions.duration = 3;
  gameOptions.difficulty = 0;
  gameOptions.numHumanPlayers = 1;
  gameOptions.cpuRiders = 0;
  gameOptions.timeOrLap = 1;
  gameOptions.demoMode = 0;
  gameOptions.isCareer = 0;
  std::memset(gameOptions.WorldFile, 0, sizeof gameOptions.WorldFile);
  std::strncpy(gameOptions.WorldFile, "o01.bin", sizeof gameOptions.WorldFile - 1);
  gameOptions.trackType = TRACKTYPE_OUTDOOR;
  CDemoLoopManager::setDemoLoopState(DL_DISABLED);
}

qmVector3d toQm(const _vector3d& v) { return qmVector3d(v.x, v.y, v.z); }

// Bone `bone` of a view's palette in the world.
qmVector3d boneInWorld(const CMotionView& v, uint32_t bone) {
  _vector3d local;
  ovAnimGetBonePositionFast(&local, v.bonePalette, &v.skel, static_cast<int>(bone));
  CModelObject* object = CModel::modelPtr->getObject(v.modelObjectId);
  _matrix4 m;
  CMotionView::modelMatrix(*object, object->position, &m);
  _vector3d world;
  M4_TransformVerts(&m, &world, &local, 1);
  return toQm(world);
}

// The vector scaled to length 1: (3, 0, 4) gives (0.6, 0, 0.8). A zero vector has no direction and
// gives (0, 0, 1) instead of a division by zero.
qmVector3d unit(const qmVector3d& v) {
  const float n = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  return n > 0.0f ? qmVector3d(v.x / n, v.y / n, v.z / n) : qmVector3d(0, 0, 1);
}

// One racer's race with its views taken over: only the racer's bike and rider views are drawn,
// from a camera placed by hand.
class Studio {
 public:
  // The view, camera and bike are looked up only after the race has run its set-up pictures. When
  // one of the needed pointers is null it returns early and leaves the view's list alone, so the
  // caller must ask ready() before posing or shooting.
  Studio(void* common, uint32_t racer) {
    raceOptions(racer);
    race_ = std::make_unique<CQmGame>(&gameOptions, common, 0);
    for (uint32_t i = 0; i < kSetUpPictures; ++i) race_->updateGame();
    view_ = CQmGame::view[0];
    for (CViewObject<C3DView>* o : view_->_objects) {
      if (bikeView_ == nullptr) bikeView_ = dynamic_cast<CPhysicsDebugView*>(o);
      if (riderView_ == nullptr) riderView_ = dynamic_cast<CRiderView*>(o);
    }
    camera_ = dynamic_cast<CCamera*>(CModel::modelPtr->getObject(view_->_cameraID));
    bike_ = CQmGame::bike[0];
    if (!ready()) return;
    saved_ = view_->_objects;
    view_->_objects = {bikeView_, riderView_};
    // The frame the racer is seen in: the bike's own axes (the world's up is -y), its middle
    // between the axles and a little up, and the wheelbase for a scale.
    const qmVector3d front = boneInWorld(*bikeView_, bike_bones::kFrontWheel);
    const qmVector3d rear = boneInWorld(*bikeView_, bike_bones::kRearWheel);
    const qmVector3d base(front.x - rear.x, front.y - rear.y, front.z - rear.z);
    wheelbase_ = std::sqrt(base.x * base.x + base.y * base.y + base.z * base.z);
    forward_ = unit(bike_->forwardDir);
    up_ = unit(bike_->upDir);
    left_ = unit(bike_->rightDir * -1.0f);
    const float lift = 0.35f * wheelbase_;
    centre_ = qmVector3d((front.x + rear.x) / 2 + up_.x * lift, (front.y + rear.y) / 2 + up_.y * lift,
                         (front.z + rear.z) / 2 + up_.z * lift);
  }
  // Puts the race's own view list back before ending the race, since poseMotion may have left the
  // rider alone in it. An empty saved_ means the constructor never replaced the list.
  ~Studio() {
    if (!saved_.empty()) view_->_objects = saved_;
    race_.reset();
  }
  Studio(const Studio&) = delete;
  Studio& operator=(const Studio&) = delete;

  // The posing, camera and drawing methods use these pointers without a check, so they may be
  // called only when this is true.
  bool ready() const { return bikeView_ != nullptr && riderView_ != nullptr && camera_ != nullptr && bike_ != nullptr; }

  // The camera `distance` wheelbases from the racer's middle, in the direction (ahead, left, up)
  // of the bike's axes.
  void look(float ahead, float left, float up, float distance) {
    const qmVector3d d = unit(forward_ * ahead + left_ * left + up_ * up);
    camera_->Mode = 1;
    camera_->position = centre_ + d * (distance * wheelbase_);
    camera_->lookPos = centre_;
  }

  // The rider and bike motions at `share` of the rider motion's length (at most the last frame the
  // views show), the bike's motion at the same frame, mirrored or not; the bike left out for a crash.
  bool poseMotion(const SheetMotion& m, float share) {
    view_->_objects = m.crash ? std::vector<CViewObject<C3DView>*>{riderView_}
                              : std::vector<CViewObject<C3DView>*>{bikeView_, riderView_};
    riderView_->LoadMotion(static_cast<int>(m.rider), 0, false, false);
    bikeView_->LoadMotion(static_cast<int>(m.bike), 0, false, false);
    // The bike's motion must load even for a crash, because its frame is still set and sampled
    // below.
    if (!riderView_->valid() || !bikeView_->valid()) return false;
    riderView_->doMirror = bikeView_->doMirror = m.mirrored ? 1 : 0;
    // At share 1 the product is the full length, past the last frame the views show, so it is held
    // at motionFrames - kRiderFrame.
    const float frame = std::min(riderView_->motionFrames * share, riderView_->motionFrames - kRiderFrame);
    riderView_->setCurrentFrame(frame);
    // A bike motion shorter than the rider's is held at its own last frame.
    bikeView_->setCurrentFrame(std::min(frame, bikeView_->motionFrames - kRiderFrame));
    bikeView_->sampleCurrent();
    riderView_->sampleCurrent();
    riderView_->IKMotion(CModel::modelPtr->getObject(riderView_->modelObjectId), bike_);
    return true;
  }

  // The rider (and the bike, when the stunt moves it) at the middle of stunt `s`; the riding
  // motions at their start for a negative `s`.
  bool pose(int32_t s) {
    // Unlike poseMotion, this leaves the view's list alone: on a Studio whose last poseMotion was
    // a crash, the bike would stay undrawn.
    uint32_t riderMotion = kRidingRider, bikeMotion = kRidingBike;
    float share = 0.0f;
    if (s >= 0) {
      const auto& riders = bike_->riderAttributes.riderStuntList;
      const auto& bikes = bike_->riderAttributes.bikeStuntList;
      // 0xffff marks a stunt without a motion. For the rider that fails the pose; for the bike it
      // only keeps the riding motion.
      if (static_cast<size_t>(s) >= riders.size() || riders[static_cast<size_t>(s)] == 0xffff) return false;
      riderMotion = riders[static_cast<size_t>(s)];
      if (static_cast<size_t>(s) < bikes.size() && bikes[static_cast<size_t>(s)] != 0xffff)
        bikeMotion = bikes[static_cast<size_t>(s)];
      share = 0.5f;
    }
    riderView_->LoadMotion(static_cast<int>(riderMotion), 0, false, false);
    bikeView_->LoadMotion(static_cast<int>(bikeMotion), 0, false, false);
    if (!riderView_->valid() || !bikeView_->valid()) return false;
    riderView_->doMirror = bikeView_->doMirror = 0;
    // Each view goes to the share of its own length: with 60 rider and 40 bike frames, half is
    // frame 30 and frame 20, where poseMotion would put both at 30.
    riderView_->setCurrentFrame(riderView_->motionFrames * share);
    bikeView_->setCurrentFrame(bikeView_->motionFrames * share);
    bikeView_->sampleCurrent();
    riderView_->sampleCurrent();
    riderView_->IKMotion(CModel::modelPtr->getObject(riderView_->modelObjectId), bike_);
    return true;
  }

  // Draws the two views until the picture is on screen and copies it, halved, into the sheet at
  // (x, y); where nothing was drawn the ground colour shows.
  void shoot(SheetPicture& sheet, uint32_t x, uint32_t y) {
    ovDrawTagsEnable(true);
    for (int k = 0; k < 4; ++k) {
      ovEngineBeginFrame();
      ovDisplayClearFrameBuffer(nullptr, 0);
      ovFrameFBP = 0x8c;  // the depth buffer, cleared as a frame buffer, as the race does
      ovDisplayClearFrameBuffer(nullptr, 0);
      // Back to the colour buffer before drawing, as the setting still names the depth buffer.
      ovFrameFBP = 0;
      ovEngineSetFrustumXY(320.0f, 260.0f);
      view_->render();
      ovEngineEndFrame();
    }
    ovEngineBeginFrame();
    ovEngineEndFrame();
    uint32_t w = 0, h = 0;
    const GsWriter* map = ovDrawTagPictureMap(&w, &h);
    const uint8_t* screen = gsDisplayPicture();
    for (uint32_t sy = 0; sy < kShotHeight; ++sy) {
      for (uint32_t sx = 0; sx < kShotWidth; ++sx) {
        uint32_t sum[3] = {0, 0, 0};
        for (uint32_t k = 0; k < 4; ++k) {
          // The two bits of k walk a 2 x 2 block of the screen: shot pixel (5, 3) averages columns
          // 10-11 and rows 6-7.
          const uint32_t px = 2 * sx + (k & 1u), py = 2 * sy + (k >> 1);
          const size_t i = size_t{py} * kGsScreenWidth + px;
          // Without a map, or with one of another size, every pixel counts as drawn and the screen
          // is copied as it is.
          const bool drawn = map == nullptr || w != kGsScreenWidth || h != kGsScreenHeight || map[i].tag != 0;
          for (int c = 0; c < 3; ++c) sum[c] += drawn ? screen[4 * i + static_cast<size_t>(c)] : kGround[c];
        }
        uint8_t* p = &sheet.rgba[4 * (size_t{y + sy} * sheet.width + x + sx)];
        // Adding 2 rounds the mean to nearest: a sum of 10 gives 3, and the largest, 1020, gives
        // 255.
        for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>((sum[c] + 2) / 4);
        p[3] = 255;
      }
    }
    ovDrawTagsEnable(false);
  }

 private:
  std::unique_ptr<CQmGame> race_;
  C3DView* view_ = nullptr;
  CPhysicsDebugView* bikeView_ = nullptr;
  CRiderView* riderView_ = nullptr;
  CCamera* camera_ = nullptr;
  PhysBike* bike_ = nullptr;
  std::vector<CViewObject<C3DView>*> saved_;
  // Taken once from the bike in the constructor, so the camera's frame stays the same from pose to
  // pose.
  qmVector3d forward_{0, 0, 1}, left_{1, 0, 0}, up_{0, -1, 0}, centre_{0, 0, 0};
  float wheelbase_ = 1.0f;
};

constexpr uint32_t kRacersPerRow = 2, kStuntsPerRow = 4;

// Writes `text` into the shot at (x, y): white DejaVu letters on a dark band along the shot's top edge.
bool label(SheetPicture& sheet, uint32_t x, uint32_t y, const std::string& text, std::string* error) {
  FontText t;
  if (!fontRenderText("DejaVuSans-Bold.ttf", kLabelPixels, kLabelPixels, text, t, error)) return false;
  // A label too long for the shot is cut at its right edge instead of running into the next shot.
  const uint32_t w = std::min(t.width + 2 * kLabelMargin, kShotWidth);
  const uint32_t h = kLabelHeight;  // letters past it (none at this size) are cut
  for (uint32_t row = 0; row < h; ++row)
    for (uint32_t column = 0; column < w; ++column) {
      uint8_t* p = &sheet.rgba[4 * (size_t{y + row} * sheet.width + x + column)];
      const uint32_t tr = row - kLabelMargin, tc = column - kLabelMargin;  // wraps past the text: outside it
      const uint32_t ink = tr < t.height && tc < t.width ? t.coverage[size_t{tr} * t.width + tc] : 0;
      // Mixes band and white by the ink: 0 leaves kLabelBand, 255 gives white, and 127 rounds.
      // Alpha is not written, as shoot() has set it.
      for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>((kLabelBand * (255 - ink) + 255 * ink + 127) / 255);
    }
  return true;
}

// Rounds up, so 3 racers need 2 rows and none need 0; stuntRows does the same by fours.
uint32_t racerRows(uint32_t racers) { return (racers + kRacersPerRow - 1) / kRacersPerRow; }
uint32_t stuntRows(const SheetOptions& options) {
  return static_cast<uint32_t>((options.stunts.size() + kStuntsPerRow - 1) / kStuntsPerRow);
}

}  // namespace

std::string racerLabel(uint32_t racer) {
  const uint32_t rider = racer % kQmRiders, bike = racer % kQmBikes;
  return "racer " + std::to_string(racer) + ": rider " + std::to_string(rider + 1) + " " +
         qmRiderAttributes[rider].name + ", bike " + std::to_string(bike + 1);
}

std::string stuntLabel(uint32_t stunt) {
  // The name the heads-up display gives the stunt: the stunt table's row of its rider motion.
  const int32_t row = stunt < STUNT_NUM_STUNTS ? int32_t{kStuntMotions[stunt][0]} - kStuntFirstAnimation : -1;
  // A stunt past the table gets row -1, and a motion outside the stunt animations a row out of
  // range; both are shown as "?" rather than read outside stuntNames.
  const std::string name = row >= 0 && row < kStuntRows ? stuntNames[row] : "?";
  return "stunt " + std::to_string(stunt) + ": " + name;
}

// The texts must match the shares drawRacerSheet works out, (column + 1) / kMotionShots; a larger
// kMotionShots would leave null entries here.
std::string motionLabel(const SheetMotion& motion, uint32_t column) {
  static const char* const kShares[kMotionShots] = {"1/4", "1/2", "3/4", "end"};
  return std::string(motion.name) + ", " + kShares[column % kMotionShots];
}

// One row of the sheet per entry, in this order: name, rider motion, bike motion, mirrored, crash.
// The right lean is the left one mirrored, and crash rows still name a bike motion because
// poseMotion needs one that loads.
const std::vector<SheetMotion>& sheetMotions() {
  static const std::vector<SheetMotion> rows = {
      {"riding", MOTION_R_RIDING, MOTION_B_RIDING, false, false},
      {"lean left", MOTION_R_LEAN, MOTION_B_RIDING, false, false},
      {"lean right", MOTION_R_LEAN, MOTION_B_RIDING, true, false},
      {"pre-load", MOTION_R_PRELOAD, MOTION_B_PRELOAD, false, false},
      {"accelerate", MOTION_R_ACCELERATE, MOTION_B_RIDING, false, false},
      {"stop", MOTION_R_STOP, MOTION_B_STOP, false, false},
      {"power slide", MOTION_R_SLIDE, MOTION_B_SLIDE, false, false},
      {"wheelie", MOTION_R_WHEELIE, MOTION_B_WHEELIE, false, false},
      {"in-air whip", MOTION_R_WHIP, MOTION_B_WHIP, false, false},
      {"crash in the air", MOTION_R_CRASH_AIR, MOTION_B_RIDING, false, true},
      {"crash on the back", MOTION_R_CRASH_DOWN, MOTION_B_RIDING, false, true},
      {"crash on the front", MOTION_R_CRASH_BACK, MOTION_B_RIDING, false, true},
      {"crash rolling", MOTION_R_CRASH_ROLL, MOTION_B_RIDING, false, true},
      {"crash standing, walking back", MOTION_R_CRASH_STAND, MOTION_B_RIDING, false, true},
  };
  return rows;
}

// Racer 3's second shot is column 2 x 1 + 1 = 3 in row 1, both from 0; the division comes before
// the multiplication, so it drops the remainder.
void racerShotOrigin(uint32_t racer, uint32_t column, uint32_t& x, uint32_t& y) {
  x = kGutter + (2 * (racer % kRacersPerRow) + column) * (kShotWidth + kGutter);
  y = kGutter + racer / kRacersPerRow * (kShotHeight + kGutter);
}

// With 12 racers, stunt entry 5 lies in row 6 + 1 = 7, column 1. `k` is the place in the list, not
// the stunt number.
void stuntShotOrigin(const SheetOptions& options, uint32_t k, uint32_t& x, uint32_t& y) {
  x = kGutter + k % kStuntsPerRow * (kShotWidth + kGutter);
  y = kGutter + (racerRows(options.racers) + k / kStuntsPerRow) * (kShotHeight + kGutter);
}

void motionShotOrigin(const SheetOptions& options, uint32_t row, uint32_t column, uint32_t& x, uint32_t& y) {
  x = kGutter + column * (kShotWidth + kGutter);
  y = kGutter + (racerRows(options.racers) + stuntRows(options) + row) * (kShotHeight + kGutter);
}

// Refuses unknown stunts before the console starts. After a later failure `out` may be partly
// drawn.
bool drawRacerSheet(const SheetOptions& options, SheetPicture& out, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error != nullptr) *error = why;
    return false;
  };
  for (uint32_t s : options.stunts)
    if (s >= STUNT_NUM_STUNTS) return fail("no stunt " + std::to_string(s) + " (0-25)");
  void* common = startRacerConsole(options.dataFolder);
  if (common == nullptr) return fail("cannot read COMMON\\qm02dat.bin from " + options.dataFolder);

  const uint32_t racerColumns = 2 * std::min(options.racers, kRacersPerRow);
  const uint32_t stuntColumns = std::min(static_cast<uint32_t>(options.stunts.size()), kStuntsPerRow);
  const uint32_t motionColumns = options.motions ? kMotionShots : 0;
  // The widest section sets the width; 12 racers, 26 stunts and the motions give 4 columns and 6 +
  // 7 + 14 = 27 rows.
  const uint32_t columns = std::max(racerColumns, std::max(stuntColumns, motionColumns));
  const uint32_t rows = racerRows(options.racers) + stuntRows(options) +
                        (options.motions ? static_cast<uint32_t>(sheetMotions().size()) : 0);
  out.width = kGutter + columns * (kShotWidth + kGutter);
  out.height = kGutter + rows * (kShotHeight + kGutter);
  out.rgba.assign(size_t{out.width} * out.height * 4, 255);
  for (size_t i = 0; i < out.rgba.size(); i += 4) out.rgba[i] = out.rgba[i + 1] = out.rgba[i + 2] = 40;

  for (uint32_t r = 0; r < options.racers; ++r) {
    // A new race per racer, because rider and bike are chosen by the options it starts with; the
    // old Studio ends with each turn of the loop.
    Studio studio(common, r);
    if (!studio.ready() || !studio.pose(-1)) return fail("racer " + std::to_string(r) + "'s views are missing");
    uint32_t x = 0, y = 0;
    racerShotOrigin(r, 0, x, y);
    studio.look(0.0f, 1.0f, 0.12f, 2.1f);
    studio.shoot(out, x, y);
    racerShotOrigin(r, 1, x, y);
    studio.look(0.8f, 0.6f, 0.3f, 2.1f);
    studio.shoot(out, x, y);
    // The origin goes back to the left shot, which alone carries the racer's label.
    racerShotOrigin(r, 0, x, y);
    if (!label(out, x, y, racerLabel(r), error)) return false;
  }
  if (!options.stunts.empty()) {
    Studio studio(common, 0);
    if (!studio.ready()) return fail("racer 0's views are missing");
    for (size_t k = 0; k < options.stunts.size(); ++k) {
      if (!studio.pose(static_cast<int32_t>(options.stunts[k])))
        return fail("stunt " + std::to_string(options.stunts[k]) + " has no motion");
      uint32_t x = 0, y = 0;
      stuntShotOrigin(options, static_cast<uint32_t>(k), x, y);
      studio.look(-0.8f, 0.55f, 0.4f, 2.4f);
      studio.shoot(out, x, y);
      if (!label(out, x, y, stuntLabel(options.stunts[k]), error)) return false;
    }
  }
  if (options.motions) {
    Studio studio(common, 0);
    if (!studio.ready()) return fail("racer 0's views are missing");
    const std::vector<SheetMotion>& motions = sheetMotions();
    for (uint32_t row = 0; row < motions.size(); ++row) {
      for (uint32_t column = 0; column < kMotionShots; ++column) {
        // Gives 0.25, 0.5, 0.75 and 1, in the order of motionLabel's texts.
        const float share = static_cast<float>(column + 1) / kMotionShots;
        if (!studio.poseMotion(motions[row], share)) return fail(std::string(motions[row].name) + " has no motion");
        uint32_t x = 0, y = 0;
        motionShotOrigin(options, row, column, x, y);
        studio.look(-0.8f, 0.55f, 0.4f, 2.4f);
        studio.shoot(out, x, y);
        if (!label(out, x, y, motionLabel(motions[row], column), error)) return false;
      }
    }
  }
  return true;
}

}  // namespace qmsheet
