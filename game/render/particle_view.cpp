#include "game/render/particle_view.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "engine/frame/prim.h"
#include "engine/frame/render_context.h"
#include "engine/frame/texture_memory.h"
#include "engine/frame/view.h"
#include "game/bike/phys_bike.h"
#include "game/model/resource_storage.h"
#include "game/model/texture.h"
#include "game/particles/particle_system.h"
#include "game/records/race_state.h"

namespace {

constexpr int32_t kParticlesOption = 0x10000;

_ov_vertex vertexAt(const qmVector3d& at, const CColorRGBA& c, float s, float t) {
  _ov_vertex v{};
  v.x = at.x;
  v.y = at.y;
  v.z = at.z;
  v.w = 1.0f;
  v.s = s;
  v.t = t;
  v.q = 1.0f;
  v.r = c.r;
  v.g = c.g;
  v.b = c.b;
  v.a = c.a;
  return v;
}

// Untextured drawing: shading colours only.
void plain() {
  ovRenderContextEnable(kOvRenderAlpha);
  ovRenderContextDisable(kOvRenderTexture);
}

// Texturing for a particle: loads and activates the texture when its index
// changes. After an untextured particle the features are turned on again even
// for the same index, so that it is drawn textured.
bool textured(int32_t texID, int32_t& remembered, bool& featuresOn, uint32_t& loads) {
  if (texID == -1) {
    plain();
    featuresOn = false;
    return false;
  }
  if (texID != remembered || !featuresOn) {
    ovRenderContextEnable(kOvRenderAlpha | kOvRenderTexture);
    featuresOn = true;
    if (texID != remembered) {
      remembered = texID;
      CTexture* texture = CResourceStorage<CTexture>::instance.get(texID);
      if (texture != nullptr) {
        ovDisplaySetActiveTexture(ovTextureLoadTextureMem(&texture->fsBitmap));
        ++loads;
      }
    }
  }
  return true;
}

// The primitive packet of a particle and, where its texturing may change from
// the particle before, a render environment: what drawing it may add to the
// primitive buffer at most.
std::size_t bytesToDraw(const CParticle& p, const CParticle* before) {
  const std::size_t packet = p.type == LINE_PARTICLE ? kOvPrimLineBytes
                             : p.type == TRI_PARTICLE ? kOvPrimTriBytes
                                                      : kOvPrimQuadBytes;
  const bool textured = p.type != LINE_PARTICLE && p.texID != -1;
  const bool wasTextured = before != nullptr && before->type != LINE_PARTICLE && before->texID != -1;
  const bool same = before != nullptr && textured == wasTextured && (!textured || before->texID == p.texID);
  return packet + (same ? 0 : sizeof(_ov_render_environment));
}

// The first of the n listed particles to draw so that the rest fit in the
// primitive buffer with a quarter of the buffer left for what the picture
// draws after them (heads-up display, start cards, menus): what does not fit
// is left out, and the farthest particles should go rather than the nearest
// or the menus.
std::size_t firstThatFits(const std::vector<CParticle*>& list, std::size_t n) {
  const _ov_prim_header* h = ovPrimBuild;
  if (h == nullptr || h->ptr == nullptr || h->bufStart == nullptr) return 0;
  const std::size_t left = static_cast<std::size_t>(h->bufEnd - h->ptr);
  const std::size_t reserve = static_cast<std::size_t>(h->bufEnd - h->bufStart) / 4;
  // Also a projection packet, and the first particle's environment (reckoned below by the one before it).
  const std::size_t keep = reserve + kOvPrimMatrixBytes + sizeof(_ov_render_environment);
  const std::size_t budget = left > keep ? left - keep : 0;
  std::size_t used = 0;
  for (std::size_t i = n; i > 0; --i) {
    // The particle before it is the one drawn before it, except for the first drawn.
    used += bytesToDraw(*list[i - 1], i >= 2 ? list[i - 2] : nullptr);
    if (used > budget) return i;
  }
  return 0;
}

// The racers' balls seen from one camera, and which layer a particle belongs to.
class RacerBalls {
 public:
  // `own`: the racer the view's camera follows (player v's), or -1.
  RacerBalls(const qmVector3d& camera, int own) : camera_(camera) {
    for (uint32_t i = 0; i < CQmGame::numOfTotalRacers && i < 8; ++i) {
      const PhysBike* bike = CQmGame::bike[i];
      if (bike == nullptr) continue;
      Ball b{bike->position, 0.0f, static_cast<int>(i) == own};
      const qmVector3d d = b.centre - camera_;
      b.distance = std::sqrt(d * d);
      balls_.push_back(b);
    }
  }

  // Whether a cloud of `n` corners goes under the racers: it lies between the camera and the racer
  // the camera follows and overlaps him on the screen, or it reaches into a racer and is not wholly
  // in front of another it overlaps.
  bool under(const qmVector3d* corners, int n) const {
    qmVector3d centre(0, 0, 0);
    for (int k = 0; k < n; ++k) centre = centre + corners[k];
    centre = centre * (1.0f / static_cast<float>(n));
    float radius = 0.0f;
    for (int k = 0; k < n; ++k) {
      const qmVector3d d = corners[k] - centre;
      radius = std::max(radius, std::sqrt(d * d));
    }
    const qmVector3d toCentre = centre - camera_;
    const float distance = std::sqrt(toCentre * toCentre);
    if (!(distance > 0.0f)) return false;
    bool reaches = false;
    for (const Ball& b : balls_) {
      // The dust the followed racer rides through towards the camera never hides him.
      if (b.own && distance - radius < b.distance + CParticleView::kRacerReach && overlaps(toCentre, distance, radius, b))
        return true;
      const qmVector3d apart = centre - b.centre;
      if (apart * apart < (radius + CParticleView::kRacerReach) * (radius + CParticleView::kRacerReach)) reaches = true;
    }
    if (!reaches) return false;
    for (const Ball& b : balls_) {
      // Wholly in front of another racer it overlaps on the screen: over him.
      if (distance + radius < b.distance - CParticleView::kRacerReach && overlaps(toCentre, distance, radius, b))
        return false;
    }
    return true;
  }

 private:
  struct Ball {
    qmVector3d centre;
    float distance;
    bool own;
  };
  // Whether a cloud of `radius` at `toCentre` (`distance` away) and the racer's ball meet on the screen.
  bool overlaps(const qmVector3d& toCentre, float distance, float radius, const Ball& b) const {
    if (!(b.distance > CParticleView::kRacerReach) || !(distance > radius)) return true;  // round the camera
    const float cosApart = (toCentre * (b.centre - camera_)) / (distance * b.distance);
    const float spread = std::asin(radius / distance) + std::asin(CParticleView::kRacerReach / b.distance);
    return std::acos(std::clamp(cosApart, -1.0f, 1.0f)) < spread;
  }
  qmVector3d camera_;
  std::vector<Ball> balls_;
};

// The render state the particles change, put back as it was once they are drawn.
struct SavedRenderState {
  _ov_render_context context = ovRenderContext;
  _ov_render_environment environments[2] = {renderEnvironment[0], renderEnvironment[1]};
  uint32_t texture = ovPrimTexture, shading = ovPrimShading, fog = ovPrimFog, alpha = ovPrimAlpha;

  void restore() const {
    ovRenderContext = context;
    renderEnvironment[0] = environments[0];
    renderEnvironment[1] = environments[1];
    ovPrimSetTexturing(texture);
    ovPrimSetShading(shading);
    ovPrimSetFog(fog);
    ovPrimSetAlpha(alpha);
    // At once, not with the next primitive: the 3D drawing queued next (another player's view)
    // must not inherit the particles' depth state.
    ovPrimSendDrawEnvironments();
  }
};

}  // namespace

void CParticleView::render(C3DView* view) {
  texturesLoaded = 0;
  drawn = 0;
  if (view == nullptr || CQmGame::gameOptions == nullptr || (CQmGame::gameOptions->gameOptions & kParticlesOption) == 0)
    return;
  CParticleSystem* system = CParticleSystem::getInstance();
  _matrix4 identity;
  M4_Identity(&identity);
  ovEngineSetLocalToWorld(&identity);
  int v = -1;
  for (int i = 0; i < 2 && v < 0; ++i)
    if (system->viewPtr[i] == &view->_view3d) v = i;
  if (v < 0) return;  // not one of the system's views
  ovDisplayActivateView(&view->_view3d);
  const std::vector<CParticle*>& list = system->sortPList[v];
  const size_t n = list.size() < system->maxParticleNumDraw ? list.size() : system->maxParticleNumDraw;
  const size_t first = firstThatFits(list, n);
  if (first >= n) return;
  qmVector3d camera(0, 0, 0);
  if (layer != Layer::All && !system->cameraPosition(static_cast<uint32_t>(v), camera)) return;
  const RacerBalls racers(camera, v);
  // Whether the particle with these corners belongs to this object's layer.
  auto mine = [&](const qmVector3d* corners, int count) {
    return layer == Layer::All || racers.under(corners, count) == (layer == Layer::UnderRacers);
  };
  const SavedRenderState saved;
  // Tested against the depth the world and the racers left, writing none: see-through dust must not
  // hide what lies behind it from the particles drawn after it.
  ovRenderContextDisable(kOvRenderZBuffer);
  ovRenderContextSetFunc(kOvRenderZTest, GEQUAL);
  ovRenderContextEnable(kOvRenderZTest);
  int32_t remembered = -1;
  bool featuresOn = false;
  for (size_t i = first; i < n; ++i) {
    const CParticle* p = list[i];
    switch (p->type) {
      case LINE_PARTICLE: {
        const auto* l = static_cast<const CLineParticle*>(p);
        if (layer == Layer::UnderRacers) break;
        ++drawn;
        plain();
        featuresOn = false;
        const _ov_line line{vertexAt(l->worldVerts[0], p->color, 0, 0), vertexAt(l->worldVerts[1], p->color, 0, 0)};
        ovPrimDrawLine(&line);
        break;
      }
      case TRI_PARTICLE: {
        const auto* t = static_cast<const CTriParticle*>(p);
        if (!mine(t->worldVerts, 3)) break;
        ++drawn;
        const bool tex = textured(p->texID, remembered, featuresOn, texturesLoaded);
        _ov_triangle tri{};
        _ov_vertex* out[3] = {&tri.v1, &tri.v2, &tri.v3};
        for (int k = 0; k < 3; ++k)
          *out[k] = vertexAt(t->worldVerts[k], p->color, tex ? t->u[k] : 0.0f, tex ? t->v[k] : 0.0f);
        ovPrimDrawTri(&tri);
        break;
      }
      case QUAD_PARTICLE: {
        const auto* q = static_cast<const CQuadParticle*>(p);
        if (!mine(q->worldVerts, 4)) break;
        ++drawn;
        textured(p->texID, remembered, featuresOn, texturesLoaded);
        const _ov_quad quad{vertexAt(q->worldVerts[3], p->color, 0, 0), vertexAt(q->worldVerts[0], p->color, 1, 0),
                            vertexAt(q->worldVerts[1], p->color, 1, 1), vertexAt(q->worldVerts[2], p->color, 0, 1)};
        ovPrimDrawQuad(&quad);
        break;
      }
      default:
        break;
    }
  }
  saved.restore();
}
