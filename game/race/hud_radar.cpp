// The heads-up display's radar map: the world's map image scrolled so that
// the player sits at its centre, cut by a scissor to one copy of the image,
// the checkpoint blip or the edge arrow pointing to it, the other gates and
// the rivals' markers.
#include <algorithm>
#include <cmath>

#include "engine/frame/render_context.h"
#include "game/bike/phys_bike.h"
#include "game/model/model.h"
#include "game/race/hud.h"
#include "game/race/screen_draw.h"
#include "game/race/pause.h"
#include "game/records/race_state.h"
#include "game/world/subtile_model.h"
#include "game/world/world_model.h"

namespace {

// Radar units: the map window spans x 182..310 and y 91..219 (drawn at y negated), its centre (246, 155).
constexpr float kCentreX = 246.0f, kCentreY = 155.0f;
constexpr float kMapSide = 256.0f;
constexpr float kScreenRight = 639.0f, kScreenBottom = 447.0f;
// The radar is drawn only on a full-screen view (split screen switches it off): the 2D view puts
// unit (x, y) at column 320 + x and row 224 + 0.9·y.
constexpr float kScreenCentreX = 320.0f, kScreenCentreY = 224.0f, kRowsPerUnit = 0.9f;
// What the window shows where the world's map does not reach: opaque, so the scene behind never
// shows through the frame as a strip of sky or ground.
constexpr uint32_t kOffMapR = 24, kOffMapG = 32, kOffMapB = 40;

uint32_t screenCorner(float v, float limit) { return static_cast<uint32_t>(std::clamp(v, 0.0f, limit)); }

// The first pixel column or row a quad edge at screen coordinate v covers (pixels whose top-left
// lies on or after the edge), so that a scissor from edge a to edge b keeps exactly the pixels the
// quad between them fills: first(a) .. first(b) - 1.
float firstCovered(float v) { return std::ceil(v); }

// The arrow pattern: corners (x, y) + h·(s, c), h·(c, −s), h·(−s, −c), h·(−c, s), y negated.
void arrowCorners(_ov_quad& quad, float x, float y, float angle, float h) {
  const float s = std::sin(angle), c = std::cos(angle);
  const float corners[4][2] = {{x + h * s, -(y + h * c)},
                               {x + h * c, -(y - h * s)},
                               {x - h * s, -(y - h * c)},
                               {x - h * c, -(y + h * s)}};
  setHudQuadCorners(quad, corners);
}

void squareCorners(_ov_quad& quad, float x, float y, float h) {
  const float corners[4][2] = {{x - h, -y - h}, {x + h, -y - h}, {x + h, -y + h}, {x - h, -y + h}};
  setHudQuadCorners(quad, corners);
}

}  // namespace

void CHud::renderMap() {
  const CHudModel* switches = hudModel();
  PhysBike* bike = playerBike();
  CModel* model = CModel::modelPtr;
  if (switches == nullptr || bike == nullptr || model == nullptr || switches->_radarHudON == 0) return;
  _CHudData& d = hudData;
  const float W = 224.0f * static_cast<float>(CWorldModel::worldDepthInTiles) *
                  static_cast<float>(CSubtileModel::gridSize);
  if (!(W > 0.0f)) return;  // no world: nothing to place on a map

  if (d.radarAId >= 0) renderOffMapBackdrop();  // the frame's own backing: no frame, no backdrop
  d.radarMapTexA = drawScreenQuad(d.radarAId, d.gtquadMapBracket);

  const CModelObject* player = model->getObject(d.radarTrackIDs[0]);
  if (player == nullptr) return;
  float u = player->position.x / W, v = player->position.z / W;
  const float U = kMapSide * u, V = kMapSide * v;
  if (u < 0.0f) u += 1.0f;
  if (v < 0.0f) v += 1.0f;

  if (d.radarId >= 0) {
    const float s0 = 0.75f + u, s1 = 1.25f + u, t0 = 0.75f - v, t1 = 1.25f - v;
    d.gtquadMap.v1.s = s0, d.gtquadMap.v1.t = t0;
    d.gtquadMap.v2.s = s1, d.gtquadMap.v2.t = t0;
    d.gtquadMap.v3.s = s1, d.gtquadMap.v3.t = t1;
    d.gtquadMap.v4.s = s0, d.gtquadMap.v4.t = t1;
    // Only the part of the window that one copy of the image covers.
    const float x0 = std::max(182.0f, kCentreX - kMapSide * u), y0 = std::max(91.0f, kCentreY - kMapSide * v);
    const float x1 = std::min(310.0f, 502.0f - kMapSide * u), y1 = std::min(219.0f, 411.0f - kMapSide * v);
    // Radar y runs up the screen (drawn at -y): the copy's top edge is y1, its bottom y0.
    const float left = firstCovered(kScreenCentreX + x0), right = firstCovered(kScreenCentreX + x1) - 1.0f;
    const float top = firstCovered(kScreenCentreY - kRowsPerUnit * y1);
    const float bottom = firstCovered(kScreenCentreY - kRowsPerUnit * y0) - 1.0f;
    ovRenderSetScissor(screenCorner(left, kScreenRight), screenCorner(top, kScreenBottom),
                       screenCorner(right, kScreenRight), screenCorner(bottom, kScreenBottom));
    d.radarMapTex = drawScreenQuad(d.radarId, d.gtquadMap);
    ovRenderSetScissor(0, 0, 639, 447);
  }

  renderMapGates(bike, W, U, V);
  renderMapRiders(W, U, V);
  ovRenderSetWrapS(1);
  ovRenderSetWrapT(1);
}

void CHud::renderOffMapBackdrop() {
  _ov_quad backdrop{};
  // Under the whole frame, which is see-through: its border and the window inside it.
  setHudQuad(backdrop, 174.0f, -223.0f, 318.0f, -87.0f, kOffMapR, kOffMapG, kOffMapB, 128);
  ovRenderContextDisable(kOvRenderTexture);
  ovRenderContextEnable(kOvRenderAlpha);
  ovPrimDrawQuad(&backdrop);
  ovRenderContextEnable(kOvRenderAlpha | kOvRenderTexture);
}

void CHud::renderMapGates(PhysBike* bike, float W, float U, float V) {
  CModel* model = CModel::modelPtr;
  auto* world = model != nullptr ? dynamic_cast<CWorldModel*>(model->getObject(model->worldId)) : nullptr;
  if (world == nullptr) return;
  _CHudData& d = hudData;
  for (std::size_t g = 0; g < world->gateObjects.size(); ++g) {
    const qmVector3d& p = world->gateObjects[g].position;
    float gx = kCentreX + kMapSide * p.x / W - U, gy = kCentreY + kMapSide * p.z / W - V;
    const bool inside = 181.0f < gx && gx < 309.0f && 90.0f < gy && gy < 218.0f;
    if (g == bike->currentCheckPoint) {
      if (inside) {
        squareCorners(d.gtquadBlit, gx, gy, 6.0f);
        d.blipTex = drawScreenQuad(d.blipID[d.frame % 20], d.gtquadBlit);
      }
      // Off the window: an arrow on its edge toward the checkpoint (the later tests win the angle).
      bool clamped = false;
      float angle = 0.0f;
      if (gx < 186.0f) gx = 186.0f, angle = 5.0f * static_cast<float>(M_PI) / 4.0f, clamped = true;
      if (gy < 94.0f) gy = 94.0f, angle = 3.0f * static_cast<float>(M_PI) / 4.0f, clamped = true;
      if (gx > 304.0f) gx = 304.0f, angle = static_cast<float>(M_PI) / 4.0f, clamped = true;
      if (gy > 219.0f) gy = 219.0f, angle = 7.0f * static_cast<float>(M_PI) / 4.0f, clamped = true;
      if (clamped) {
        arrowCorners(d.gtquadArrowA, gx, gy, angle, 10.0f);
        d.arrowTex = drawScreenQuad(d.arrowId, d.gtquadArrowA);
      }
    } else if (inside) {
      squareCorners(d.gtquadArrowB, gx, gy, 2.0f);
      drawScreenQuad(d.statsId, d.gtquadArrowB);
    }
  }
}

void CHud::renderMapRiders(float W, float U, float V) {
  CModel* model = CModel::modelPtr;
  _CHudData& d = hudData;
  const uint32_t racers = std::min<uint32_t>(CQmGame::numOfTotalRacers, 8);
  for (uint32_t i = 0; i < racers; ++i) {
    PhysBike* rider = CQmGame::bike[i];
    if (d.radarTrackIDs[i] == -1 || rider == nullptr) continue;
    const float a = std::atan2(rider->forwardDir.x, rider->forwardDir.z);
    if (i == 0) {
      arrowCorners(d.gtquadArrowA, kCentreX, kCentreY, 5.6f + a, 10.0f);
      d.arrowTex = drawScreenQuad(d.arrowId, d.gtquadArrowA);
      continue;
    }
    const CModelObject* object = model != nullptr ? model->getObject(d.radarTrackIDs[i]) : nullptr;
    if (object == nullptr) continue;
    const float gx = kCentreX + kMapSide * object->position.x / W - U;
    const float gy = kCentreY + kMapSide * object->position.z / W - V;
    if (gx < 186.0f || gx > 304.0f || gy < 94.0f || gy > 219.0f) continue;
    _ov_quad marker{};
    setHudQuad(marker, gx - 2.5f, -gy - 2.5f, gx + 2.5f, -gy + 2.5f, 128, 128, 0, 128);
    ovRenderContextDisable(kOvRenderTexture);
    ovRenderContextEnable(kOvRenderAlpha);
    ovPrimDrawQuad(&marker);
    ovRenderContextEnable(kOvRenderAlpha | kOvRenderTexture);
  }
}
