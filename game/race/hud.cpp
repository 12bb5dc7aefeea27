// The heads-up display: construction, the per-picture update, the render
// order, the speed meter, the stat box, the stat lines and the lap split.
#include "game/race/hud.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/base/device_table.h"
#include "engine/base/quaternion.h"
#include "engine/base/vector_matrix.h"
#include "engine/frame/render_context.h"
#include "engine/frame/texture_memory.h"
#include "engine/frame/view.h"
#include "engine/text/font.h"
#include "game/bike/phys_bike.h"
#include "game/model/file_manager.h"
#include "game/model/geometry.h"
#include "game/model/model.h"
#include "game/model/model_object.h"
#include "game/model/resource_storage.h"
#include "game/model/texture.h"
#include "game/race/pause.h"
#include "game/race/race_time_text.h"
#include "game/race/screen_draw.h"
#include "game/records/race_state.h"
#include "game/records/race_stats.h"
#include "game/render/camera.h"
#include "game/render/track_camera.h"
#include "game/world/world_model.h"

namespace {

constexpr const char* kOwner = "CHud";
// Exact marker for "no lap completed yet", compared with == in renderStats.
constexpr float kNoFastestLap = 1.0e8f;
constexpr float kLapSplitSeconds = 5.0f;
constexpr int kLineStep = 19;
constexpr uint8_t kLeft = 0, kCentred = 1, kRight = 2;

// Sub-files of the common master file.
constexpr unsigned kSpeedMeterImage = 176, kRadarFrameImage = 175, kStatBoxImage = 177, kFreestyleStatBoxImage = 221;
// The kFirst constants start runs of consecutive sub-files; the constructor adds 0 to 2 for the
// pre-load lights, 0 to 7 for the stunt lights, 0 to 4 for nitros and count-down, and 0 to 19 for
// blips.
constexpr unsigned kRadarArrowImage = 181, kFirstPreLoadImage = 172, kFirstStuntBonusImage = 208;
constexpr unsigned kFirstNitroImage = 216, kFirstBlipImage = 182, kFirstCountDownImage = 143;
constexpr unsigned kArrowGeometry = 203;
constexpr unsigned kDigitalFont = 151, kUni18Font = 152, kUni25Font = 153, kUnismFont = 155;

// Where the Baja arrow's model object starts, before the camera first places it.
constexpr float kArrowStartX = 109000.0f, kArrowStartY = -1800.0f, kArrowStartZ = 33369.0f;

bool freestyleTrack() {
  return CQmGame::gameOptions != nullptr && CQmGame::gameOptions->trackType == TRACKTYPE_FREESTYLE;
}

void setAlignment(_font* font, uint8_t h) {
  if (font != nullptr) ovFontSetHorizontalAlignment(font, h);
}

// Time `v` in the given form through the font, as written.
void printTime(_font* font, int x, int y, RaceTimeForm form, float v) {
  char text[48];
  raceTimeText(text, sizeof text, form, v);
  printScreenText(font, x, y, text);
}

// Passes both numbers every time; a format with a single conversion ignores the second. The format
// may use only int conversions, and at most two.
void printNumber(_font* font, int x, int y, const char* format, int a, int b) {
  char text[32];
  std::snprintf(text, sizeof text, format, a, b);
  printScreenText(font, x, y, text);
}

}  // namespace

// Moves a quad without touching its colour or texture coordinates. The corners go round the
// outline: v1 to v4 are top left, top right, bottom right and bottom left when called from
// setHudQuad.
void setHudQuadCorners(_ov_quad& quad, const float corners[4][2]) {
  _ov_vertex* v[4] = {&quad.v1, &quad.v2, &quad.v3, &quad.v4};
  for (int i = 0; i < 4; ++i) {
    v[i]->x = corners[i][0];
    v[i]->y = corners[i][1];
  }
}

void setHudQuad(_ov_quad& quad, float x0, float y0, float x1, float y1, uint32_t r, uint32_t g, uint32_t b,
                uint32_t a) {
  const float corners[4][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
  // Same corner order as above, so the whole image covers the quad once.
  const float st[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
  _ov_vertex* v[4] = {&quad.v1, &quad.v2, &quad.v3, &quad.v4};
  for (int i = 0; i < 4; ++i) {
    v[i]->z = 0.0f;
    v[i]->w = 1.0f;
    v[i]->s = st[i][0];
    v[i]->t = st[i][1];
    v[i]->q = 1.0f;
    v[i]->pad = 0.0f;
    v[i]->r = r;
    v[i]->g = g;
    v[i]->b = b;
    v[i]->a = a;
  }
  setHudQuadCorners(quad, corners);
}

// Loads everything the display draws and builds the arrow's model object. Missing resources do not
// stop it: ids or pointers stay unset and the display goes on without them.
CHud::CHud(void* commonMaster, int* radarTrackIDs, int hudId, int radarId, C3DView* view)
    : C3DViewObject(hudId, -1), playerView_(view) {
  _CHudData& d = hudData;
  // What is missing is said once a race: by the first player's display.
  d.hudId = hudId;
  // hudModel searches by hudData.hudId, so that id must be stored before this call.
  const CHudModel* switches = hudModel();
  const uint32_t playerNum = switches != nullptr ? switches->_playerNum : 0;
  // A null owner silences the messages for the other players. With no switches object the player
  // number counts as 0 and messages are given.
  const char* owner = playerNum == 0 ? kOwner : nullptr;
  // 1. Timers, flags and texts start idle (the member initialisers).
  // 2. Images.
  d.speedMeterId = loadScreenTexture(commonMaster, kSpeedMeterImage, owner);
  d.radarAId = loadScreenTexture(commonMaster, kRadarFrameImage, owner);
  const bool freestyle = freestyleTrack();
  d.statsId = loadScreenTexture(commonMaster, freestyle ? kFreestyleStatBoxImage : kStatBoxImage, owner);
  d.arrowId = loadScreenTexture(commonMaster, kRadarArrowImage, owner);
  for (unsigned i = 0; i < 3; ++i) d.preLoadLightId[i] = loadScreenTexture(commonMaster, kFirstPreLoadImage + i, owner);
  for (unsigned i = 0; i < 8; ++i)
    d.stuntBonusId[i] = loadScreenTexture(commonMaster, kFirstStuntBonusImage + i, owner);
  for (unsigned i = 0; i < 5; ++i) d.nitroLightId[i] = loadScreenTexture(commonMaster, kFirstNitroImage + i, owner);
  for (unsigned i = 0; i < 20; ++i) d.blipID[i] = loadScreenTexture(commonMaster, kFirstBlipImage + i, owner);
  d.radarId = radarId;
  if (radarId < 0 && owner != nullptr) x_printf("CHud: the world has no radar map; it is not drawn\n");

  // 3. Fonts.
  d.speedMeterFont = loadScreenFont(commonMaster, kUni18Font, "uni18.fnt", owner);
  d.trackBonusFont = loadScreenFont(commonMaster, kUni25Font, "uni25.fnt", owner);
  d.stuntsToHudFont = loadScreenFont(commonMaster, kUnismFont, "unism.fnt", owner);
  d.digFont = loadScreenFont(commonMaster, kDigitalFont, "digital.fnt", owner);
  // Equal digit widths keep the speed from shifting sideways as its digits change.
  if (d.digFont != nullptr) ovFontSetMonoSpacing(d.digFont);
  d.frame = 0;
  d.preLoadState = 0;

  // 4. Racer slots and the count-down images.
  for (int i = 0; i < 10; ++i) d.radarTrackIDs[i] = radarTrackIDs != nullptr ? radarTrackIDs[i] : -1;
  for (unsigned i = 0; i < 5; ++i)
    d.CoundDownFramesID[i] = loadScreenTexture(commonMaster, kFirstCountDownImage + i, owner);

  // 5. The 3D arrow.
  CFileManager* files = commonMaster != nullptr ? CFileManager::getFileManager() : nullptr;
  void* geometry = files != nullptr ? files->loadSubFile(commonMaster, kArrowGeometry) : nullptr;
  const int32_t geometryBytes = files != nullptr ? files->getSubFileLength(commonMaster, kArrowGeometry) : -1;
  CModel* model = CModel::modelPtr;
  // Leaves arrow3dModel null, which setHudArrowPos and orientArrow test for.
  if (geometry == nullptr || geometryBytes <= 0) {
    if (owner != nullptr) x_printf("CHud: no arrow geometry in sub-file %u of the common master file; it is not drawn\n",
                                 kArrowGeometry);
  } else if (model != nullptr) {
    // Built as a chain in which each step needs the id from the one before: geometry, description
    // listing it, model object, and the view object that shows it.
    d.arrow3dGeom = new CGeometry(geometry);
    d.arrow3dGeomId = CResourceStorage<CGeometry>::instance.add(d.arrow3dGeom);
    d.arrow3dDesc = new CObjectDescription();
    d.arrow3dDesc->geometryIdList.push_back(d.arrow3dGeomId);
    d.arrow3dDesc->numUniqueGeometry = 1;
    d.arrow3dDescId = CResourceStorage<CObjectDescription>::instance.add(d.arrow3dDesc);
    auto* arrow = new CBoundingModelObject(d.arrow3dDescId);
    arrow->position = qmVector3d(kArrowStartX, kArrowStartY, kArrowStartZ);
    arrow->position.pad = 0.0f;
    d.arrow3dModel = arrow;
    d.arrow3dId = model->addObject(arrow);
    // Only on a Baja track does the arrow get a view object; elsewhere it sits in the model and
    // this view is given nothing to draw.
    if (CQmGame::gameOptions != nullptr && CQmGame::gameOptions->trackType == TRACKTYPE_BAJA && view != nullptr) {
      d.arrow3dView = new C3DViewObject(d.arrow3dId, d.arrow3dDescId);
      view->insertObject(d.arrow3dView);
    }
  }

  // 6. Quads.
  setHudQuad(d.gtquadSpeedMeter, 182, 100, 320, 250, 128, 128, 128, 128);
  // The light images share the dial's quad, so each lands in place by its position within its own
  // image.
  d.gtquadPreLoadLight = d.gtquadStuntBonusLight = d.gtquadNitroLight = d.gtquadSpeedMeter;
  // In split screen the box is moved down and is 117.5 units high instead of 134.
  if (CQmGame::splitScreen != 0)
    setHudQuad(d.gtquadStatBox, -310, -109.5f, -158, 8, 128, 128, 128, 128);
  else
    setHudQuad(d.gtquadStatBox, -310, -219, -158, -85, 128, 128, 128, 128);
  setHudQuad(d.gtquadMapBracket, 174, -223, 318, -87, 128, 128, 128, 80);
  setHudQuad(d.gtquadMap, 182, -219, 310, -91, 128, 128, 128, 128);
  // Zero-sized for now, with only colour and texture coordinates set. Arrow B is tinted red, A
  // left neutral.
  setHudQuad(d.gtquadBlit, 0, 0, 0, 0, 128, 128, 128, 128);
  setHudQuad(d.gtquadArrowA, 0, 0, 0, 0, 128, 128, 128, 128);
  setHudQuad(d.gtquadArrowB, 0, 0, 0, 0, 128, 0, 0, 128);

  if (freestyle) initFreeStyleStuntData();
}

// Looked up at each call instead of being cached, so a removed object shows up as null rather than
// as a dangling pointer.
CHudModel* CHud::hudModel() const {
  CModel* model = CModel::modelPtr;
  return model != nullptr ? dynamic_cast<CHudModel*>(model->getObject(hudData.hudId)) : nullptr;
}

// Null means there is no switches object, the player number is outside the eight bike slots, or
// the slot is empty.
PhysBike* CHud::playerBike() const {
  const CHudModel* switches = hudModel();
  if (switches == nullptr || switches->_playerNum >= 8) return nullptr;
  return CQmGame::bike[switches->_playerNum];
}

void CHud::setHudArrowPos(const qmVector3d& position) {
  if (hudData.arrow3dModel != nullptr) hudData.arrow3dModel->position = position;
}

// Keeps the timers that the drawing reads. A time stamp of 0 means "not running" for both the
// stunt score and the lap split.
void CHud::update(C3DView*, float) {
  PhysBike* bike = playerBike();
  if (bike == nullptr) return;
  _CHudData& d = hudData;
  const float t = globalTime;
  // Starts the timer only when it is idle, so a second score earned meanwhile does not prolong it:
  // first seen at 42.0, the score is cleared at the first update from 43.0 on.
  if (bike->bikeStats.currentStuntScore > 0 && d.stuntDelayTime == 0.0f) d.stuntDelayTime = t;
  d.preLoadState = bike->preLoadReportState;
  if (t >= 0.01f) {
    // Counts updates, not time, through 0 to 19, the index range of blipID.
    d.frame = d.frame + 1 >= 20 ? 0 : d.frame + 1;
    if (t - d.stuntDelayTime >= 1.0f) {
      // A stunt score is cleared one second after it first showed.
      d.stuntDelayTime = 0.0f;
      bike->bikeStats.currentStuntScore = 0;
    }
  }
  // renderStats raises the flag during a draw and this stamps it at the next update. It has to
  // happen before the following renderLapSplit, which would take a stamp of 0 as long expired and
  // drop the split.
  if (_showElapseTime != 0 && _showElapseTimeTimeStamp == 0.0f) _showElapseTimeTimeStamp = t;
}

// Draws in a fixed order with state shared between the steps. renderLapSplit comes before
// renderStats, so a lap change noticed by renderStats is shown from the next draw on. All early
// exits lie before the wrap modes change, so those are restored at the end of each draw that sets
// them.
void CHud::render(C3DView* view) {
  CHudModel* switches = hudModel();
  PhysBike* bike = playerBike();
  if (switches == nullptr || bike == nullptr || view == nullptr) return;
  const float t = globalTime;
  // The radar map's texture coordinates run past 1.0.
  ovRenderSetWrapS(0);
  ovRenderSetWrapT(0);
  if (CQmGame::splitScreen != 0) {
    // No room for the dial or the map in half a screen: switched on from the menu, they go off again.
    if (switches->_radarHudON != 0) switches->setRadarHUD();
    if (switches->_speedHudON != 0) switches->setSpeedHUD();
  }
  ovDisplayActivateView(&view->_view2d);
  orientArrow(bike);
  renderLapSplit(t);
  renderSpeedMeter();
  renderStatBox();
  renderMap();
  if (switches->_statsHudON != 0) {
    if (CQmGame::splitScreen != 0)
      renderStats(-305, -111);
    else
      renderStats(-305, -226);
  }
  trackToHud(0, 0, t, view);
  checkHoleShot(t);
  checkTrackBonus(t);
  checkStuntsToHud(t);
  if (freestyleTrack()) checkForPosChangeInStuntList(t);
  ovRenderSetWrapS(1);
  ovRenderSetWrapT(1);
}

// Turns the arrow towards the bike's current gate by splitting the camera-to-gate vector into a
// part ahead and a part to the side, then building a rotation from the two. Without world or
// camera, or with the checkpoint past the last gate, the arrow keeps its old orientation.
void CHud::orientArrow(PhysBike* bike) {
  CModel* model = CModel::modelPtr;
  if (model == nullptr || hudData.arrow3dModel == nullptr) return;
  auto* world = dynamic_cast<CWorldModel*>(model->getObject(model->worldId));
  const auto* camera = dynamic_cast<const CCamera*>(model->getObject(bike->cameraId));
  if (world == nullptr || camera == nullptr || bike->currentCheckPoint >= world->gateObjects.size()) return;
  const qmVector3d& gate = world->gateObjects[bike->currentCheckPoint].position;
  const qmVector3d d = gate - camera->position;
  // The arrow faces the camera, a compass on the screen: its tip up the picture for a gate straight
  // ahead, turned as far as the gate lies to the side. Laid along the ground it was seen edge-on from
  // the chase camera, a plank in the sky.
  const float across = d * camera->rightVec, ahead = d * camera->forwardVec;
  const float length = std::sqrt(across * across + ahead * ahead);
  if (!(length > 0.0f)) return;  // the gate straight above or below the camera: no direction
  // Cosine and sine of the turn. A gate 30 ahead and 40 to the right has length 50, so c is 0.6
  // and s is 0.8: the tip leans more to the right than up.
  const float c = ahead / length, s = across / length;
  // The camera's up vector points down the picture, as the world's y does.
  const qmVector3d screenUp = camera->upVec * -1.0f;
  const qmVector3d tip = screenUp * c + camera->rightVec * s;
  // The model's tip is at its -y, its width along x (the outline is the same either way), its
  // thickness along z, its lighter face at +z: that face towards the camera.
  const qmVector3d ex = screenUp * s - camera->rightVec * c;
  const qmVector3d ey = tip * -1.0f;
  const _vector3d x{ex.x, ex.y, ex.z}, y{ey.x, ey.y, ey.z};
  // The cross product of x and y completes a right-handed set, so the matrix is a pure rotation. A
  // mirrored set could not be expressed as a quaternion.
  const _vector3d z{x.y * y.z - x.z * y.y, x.z * y.x - x.x * y.z, x.x * y.y - x.y * y.x};
  // Rows the images of the model's axes (a point is a row vector); M4_SetRows would fill columns.
  _matrix4 m;
  // Supplies the fourth row and column, which the loop leaves alone.
  M4_Identity(&m);
  const _vector3d* rows[3] = {&x, &y, &z};
  for (int r = 0; r < 3; ++r) {
    m.M[r][0] = rows[r]->x;
    m.M[r][1] = rows[r]->y;
    m.M[r][2] = rows[r]->z;
  }
  _quaternion q;
  Q_SetupFromMatrix(&q, &m);
  if (CQmGame::gameOptions != nullptr && CQmGame::gameOptions->trackType == TRACKTYPE_BAJA)
    static_cast<_quaternion&>(hudData.arrow3dModel->qOrientation) = q;
}

// Shows the split for five seconds after a lap change. The bike is used without a test, so it may
// be called only where playerBike is known to be non-null, as render ensures.
void CHud::renderLapSplit(float t) {
  PhysBike* bike = playerBike();
  const CHudModel* switches = hudModel();
  _font* font = hudData.speedMeterFont;
  // Without a switches object the split counts as switched on.
  const bool shown = switches == nullptr || switches->_lapSplitON != 0;
  if (shown && _showElapseTime != 0 && t - _showElapseTimeTimeStamp <= kLapSplitSeconds) {
    setAlignment(font, kCentred);
    // Two completed laps are needed before there is an earlier lap to compare with.
    if (_lastLap >= 2) {
      const float e = bike->bikeStats._elapseTime;
      // The sign picks the wording and the printed value is positive: -1.5 appears as 1.5 in the
      // "behind" form.
      if (e < 0.0f)
        printTime(font, 0, 0, RaceTimeForm::kLastLapBehind, -e);
      else
        printTime(font, 0, 0, RaceTimeForm::kLastLapAhead, e);
      _lastLap = static_cast<uint32_t>(bike->bikeStats.currentLapCount);
    }
    if (bike->bikeStats.timeOffLeader != 0.0f)
      printTime(font, 0, 20, RaceTimeForm::kTimeOffLeader, bike->bikeStats.timeOffLeader);
    setAlignment(font, kLeft);
  } else {
    // Also reached while the switch is off, so a split that fell due then does not pop up when it
    // is switched on again.
    _showElapseTime = 0;
    _showElapseTimeTimeStamp = 0.0f;
  }
}

void CHud::renderSpeedMeter() {
  const CHudModel* switches = hudModel();
  PhysBike* bike = playerBike();
  if (switches == nullptr || bike == nullptr || switches->_speedHudON == 0) return;
  _CHudData& d = hudData;
  d.speedMeterTex = drawScreenQuad(d.speedMeterId, d.gtquadSpeedMeter);
  const float reading = bike->getSpeedometerReading();
  // Display units: the reading's hundredths, 0.6 and 3.6, multiplied in that order in single precision.
  float speed = 0.01f * 0.6f;
  speed *= 3.6f;
  speed *= reading;
  // Right-aligned so that the last digit stays at x 260 whether the speed has one digit or three.
  setAlignment(d.digFont, kRight);
  printNumber(d.digFont, 260, 157, "%d", static_cast<int>(speed), 0);
  setAlignment(d.digFont, kLeft);
  // A state beyond the three light images falls back to the first.
  const uint32_t state = d.preLoadState < 3 ? d.preLoadState : 0;
  d.preLoadTex = drawScreenQuad(d.preLoadLightId[state], d.gtquadPreLoadLight);
}

void CHud::renderStatBox() {
  const CHudModel* switches = hudModel();
  PhysBike* bike = playerBike();
  if (switches == nullptr || bike == nullptr || switches->_statsHudON == 0) return;
  _CHudData& d = hudData;
  d.statsTex = drawScreenQuad(d.statsId, d.gtquadStatBox);
  int n = bike->nitrosAvailable;
  // Limited to the five nitro images; the count from the bike is not changed.
  n = n < 0 ? 0 : (n > 5 ? 5 : n);
  // Light i is added on top of the earlier ones, so three nitros draw images 0, 1 and 2 over the
  // same quad.
  for (int i = 0; i < n; ++i) d.nitroLightTex = drawScreenQuad(d.nitroLightId[i], d.gtquadNitroLight);
  const int32_t p = bike->bikeStats.getPercentOfNextStuntAdvantage();
  // With all five nitros in hand the progress lights stay dark.
  if (p != 0 && n < 5) {
    // One light for each full eighth: 60 percent gives 4.8 and so four lights. 100 gives all
    // eight, and beyond that the count starts again at one.
    int k = static_cast<int>(static_cast<float>(p) / 12.5f);
    while (k > 8) k -= 8;
    for (int i = 0; i < k; ++i) d.stuntBonusTex = drawScreenQuad(d.stuntBonusId[i], d.gtquadStuntBonusLight);
  }
}

// Prints the values in one column, 19 units a line, and also notices lap changes for the split.
// The game's duration is a time in freestyle but a number of laps otherwise.
void CHud::renderStats(int x, int y) {
  CHudModel* switches = hudModel();
  PhysBike* bike = playerBike();
  if (switches == nullptr || bike == nullptr) return;
  _font* font = hudData.speedMeterFont;
  CStats& stats = bike->bikeStats;
  const int column = x + 47;
  // Reads 0 until the gate opens and sets startRace.
  const float r = bike->startRace != 0 ? stats.raceTime : 0.0f;
  const int32_t duration = CQmGame::gameOptions != nullptr ? CQmGame::gameOptions->duration : 0;
  if (freestyleTrack()) {
    // The freestyle clock runs down: a duration of 120 with 45.5 raced shows 74.5.
    printTime(font, column, y, RaceTimeForm::kClock, static_cast<float>(duration) - r);
    printNumber(font, column, y + kLineStep, "%i", stats.stuntScore, 0);
    const int32_t pos = switches->_freeStylePlayerPos;
    // Keeps the player's own row of the ranking up to date; the other rows are not written here.
    // The position may lie outside the table, hence the check.
    if (pos >= 0 && pos < 8) switches->_freeStyleRankScores[pos] = stats.stuntScore;
  } else {
    // A changed lap count is remembered and raises the flag that update stamps with the time.
    if (static_cast<uint32_t>(stats.currentLapCount) != _lastLap) {
      _lastLap = static_cast<uint32_t>(stats.currentLapCount);
      _showElapseTime = 1;
    }
    // currentLapCount counts completed laps, so the first lap of three shows as 1/3.
    printNumber(font, column, y + 4 * kLineStep, "%i/%i", stats.currentLapCount + 1, duration);
    printTime(font, column, y, RaceTimeForm::kClock, r);
    // In the first lap the lap time is the race time itself; _currentLapTime is used only once a
    // lap is complete.
    const float lap = bike->startRace == 0 ? 0.0f : (stats.currentLapCount > 0 ? stats._currentLapTime : r);
    printTime(font, column, y + 2 * kLineStep, RaceTimeForm::kClock, lap);
    if (stats.fastestLapTime == kNoFastestLap)
      printScreenText(font, column, y + 3 * kLineStep, "N/A");
    else
      printTime(font, column, y + 3 * kLineStep, RaceTimeForm::kClock, stats.fastestLapTime);
    printNumber(font, column, y + kLineStep, "%i/%i", stats.getRacePosition(),
                static_cast<int>(CQmGame::numOfTotalRacers));
    printNumber(font, column, y + 5 * kLineStep, "%i", stats.stuntScore, 0);
  }
  // The version text and the track camera's index appear only when one player has the full screen.
  if (CQmGame::splitScreen == 0) {
    if (CDemoLoopManager::getDemoLoopState() == DL_DISABLED && CDemoLoopManager::DLManPtr != nullptr)
      CDemoLoopManager::DLManPtr->displayVersionNum(DL_IN_GAME);
    const CTrackCamera* trackCam = CQmGame::trackCam;
    if (trackCam != nullptr && trackCam->_enabled != 0)
      printNumber(font, -310, 185, "TrackCam: %d", trackCam->_currentIndex, 0);
  }
}
