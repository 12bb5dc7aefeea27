// A human player's heads-up display, drawn over that player's 3D view after
// the world, the racers, the particles and the start lights: the speed meter
// with its pre-load, nitro and stunt-advantage lights, the stat box and stat
// lines, the lap split, the radar map (hud_radar.cpp), the track messages and
// announcements (hud_messages.cpp), the stunt list and the freestyle ranking
// (hud_stunts.cpp). On Baja tracks it owns a 3D arrow that points to the next
// checkpoint. Its switches live in the player's CHudModel, named by index.
//
// Coordinates are the player's 2D view: origin at the viewport's centre, x to
// the right, y down. Texts from data (names, award texts, stunt names) are
// printed as written, never used as formats.
#pragma once

#include <cstdint>

#include "engine/frame/prim.h"
#include "game/model/game_math.h"
#include "game/render/hud_pointer.h"
#include "game/render/view_3d.h"

struct _font;
struct ov_texture_handle;
class CGeometry;
class CObjectDescription;
class CModelObject;
class CHudModel;
class PhysBike;

constexpr int kHudStuntLines = 20;
constexpr int kHudStuntLineBytes = 50;
constexpr int kHudBonusTextBytes = 100;
constexpr int kHudHoleShotNameBytes = 20;

struct _CHudData {
  const ov_texture_handle* speedMeterTex = nullptr;
  int32_t speedMeterId = -1;
  _font* speedMeterFont = nullptr;  // "uni18.fnt"
  _ov_quad gtquadSpeedMeter{}, gtquadPreLoadLight{}, gtquadStuntBonusLight{};
  _font* digFont = nullptr;  // "digital.fnt", monospaced
  const ov_texture_handle* stuntBonusTex = nullptr;
  int32_t stuntBonusId[8];
  const ov_texture_handle* nitroLightTex = nullptr;
  int32_t nitroLightId[5];
  _ov_quad gtquadNitroLight{};
  int32_t radarTrackIDs[10];  // each racer's bike object, -1 none; entry 0 is the first human player
  const ov_texture_handle* radarMapTex = nullptr;
  int32_t radarId = -1;
  _ov_quad gtquadMap{};
  const ov_texture_handle* radarMapTexA = nullptr;
  int32_t radarAId = -1;
  _ov_quad gtquadMapBracket{};
  const ov_texture_handle* blipTex = nullptr;
  int32_t blipID[20];
  _ov_quad gtquadBlit{};
  const ov_texture_handle* preLoadTex = nullptr;
  int32_t preLoadLightId[3];
  const ov_texture_handle* statsTex = nullptr;
  int32_t statsId = -1;
  _ov_quad gtquadStatBox{};
  const ov_texture_handle* arrowTex = nullptr;
  int32_t arrowId = -1;
  _ov_quad gtquadArrowA{}, gtquadArrowB{};
  CGeometry* arrow3dGeom = nullptr;
  CObjectDescription* arrow3dDesc = nullptr;
  CModelObject* arrow3dModel = nullptr;
  C3DViewObject* arrow3dView = nullptr;
  int32_t arrow3dGeomId = -1, arrow3dDescId = -1, arrow3dId = -1;
  int32_t hudId = -1;
  uint32_t frame = 0;  // blip animation frame 0..19
  uint32_t preLoadState = 0;
  float stuntDelayTime = 0.0f;
  uint32_t holeShotActivated = 0;
  char holeShotPlayerName[kHudHoleShotNameBytes] = {};
  float holeShotTimeStamp = 0.0f;
  uint32_t trackBonusActivated = 0;
  char trackBonusFlavorString[kHudBonusTextBytes] = {};
  float trackBonusTimeStamp = 0.0f;
  _font* trackBonusFont = nullptr;  // "uni25.fnt"
  uint32_t stuntsToHudActivated = 0;
  char stuntsToHudStrings[kHudStuntLines][kHudStuntLineBytes] = {};
  float stuntsToHudTimeStamp = 0.0f;
  int32_t stuntsToHudStringCounter = 0, stuntsToHudMoveCounter = 0, stuntsToHudMoveDelay = 0;
  _font* stuntsToHudFont = nullptr;  // "unism.fnt"
  const ov_texture_handle* offTrackCountDownTex = nullptr;
  int32_t CoundDownFramesID[5];
  int32_t offTrackActive = 0;
  float offTrackTimeStamp = 0.0f;
  int32_t missedCheckPointActive = 0;
  float missedCheckPointTimeStamp = 0.0f;
};

class CHud : public C3DViewObject, public CHudPointer {
 public:
  // Loads the images and fonts from the common master file, copies the ten
  // racer slots, makes the 3D arrow (in the view on Baja tracks only) and,
  // on freestyle tracks, the ranking table. `radarId` is the world's radar
  // map texture (-1: no radar map).
  CHud(void* commonMaster, int* radarTrackIDs, int hudId, int radarId, C3DView* view);
  ~CHud() override = default;
  CHud(const CHud&) = delete;
  CHud& operator=(const CHud&) = delete;

  void update(C3DView* view, float dt) override;
  void render(C3DView* view) override;
  void setHudArrowPos(const qmVector3d& position) override;

  void renderSpeedMeter();
  void renderStatBox();
  void renderStats(int x, int y);
  void renderMap();

  // Track messages, count-down and the reset of a bike left off the track.
  void trackToHud(int, int, float t, C3DView* view);
  void renderCountDown(C3DView* view, int index);
  void checkHoleShot(float t);
  void checkTrackBonus(float t);
  void checkStuntsToHud(float t);
  void checkForPosChangeInStuntList(float t);
  void initFreeStyleStuntData();

  // The player's switches and bike; null when the model or the race lacks them.
  CHudModel* hudModel() const;
  PhysBike* playerBike() const;

  _CHudData hudData;
  uint32_t _lastLap = 0;
  float _showElapseTimeTimeStamp = 0.0f;
  uint32_t _showElapseTime = 0;
  int32_t _freeStyleChangeActivated = 0;
  int32_t _freeStyleStringCounter = 500;
  int32_t _freeStyleStringDelay = 0;

 private:
  void renderLapSplit(float t);
  void orientArrow(PhysBike* bike);
  void renderOffMapBackdrop();
  void renderMapGates(PhysBike* bike, float W, float U, float V);
  void renderMapRiders(float W, float U, float V);
  // A message state's count-down and, 4.0 s after it armed, the reset; the count-down image index (-1 none).
  int countDownStep(float stamp, float t, PhysBike* bike, bool& reset);

  C3DView* playerView_ = nullptr;
};

// Sets a quad's four corners, (x, y) each, keeping the rest.
void setHudQuadCorners(_ov_quad& quad, const float corners[4][2]);
// Corners of the rectangle (x0, y0) (x1, y0) (x1, y1) (x0, y1), texture
// coordinates (0,0) (1,0) (1,1) (0,1), q 1, the colour given.
void setHudQuad(_ov_quad& quad, float x0, float y0, float x1, float y1, uint32_t r, uint32_t g, uint32_t b,
                uint32_t a);
