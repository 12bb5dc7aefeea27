// CParticleSystem: the one particle system of a race, a model object the race
// creates (`instance`, created on first use when missing; its destructor
// clears the pointer). emitParticle copies a template once per player view
// into pooled slots (blocks of 50 lines, 32 triangles or 100 quads, made as
// needed while the pool stays under `maxParticleNum`; nothing is freed before
// the system goes); a template of no shape, or one whose shape has no room
// left, is dropped silently.
//
// Each model update (update) advances every live particle twice, culls the
// depth-tested ones against their view's camera (behind it, beyond zFarClip,
// well outside its horizontal cone), sorts them farthest first at
// performance levels below 3, and leaves per view a draw list (sortPList)
// for the particle view. A view's camera is read through CParticleCamera; a
// cameraId naming anything else leaves that view's list empty.
//
// Chains: a template's chained template is copied as a dormant particle that
// holds its slot; a quad handing over as it dies wakes its chain (waiting for
// one advance, then alive). A particle that dies any other way (culled,
// frozen, at performance level 4, a line or a triangle) frees the dormant
// chain it carries. validate() checks the pool's counts and chains.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/base/vector_matrix.h"
#include "game/model/model_object.h"
#include "game/particles/particle.h"

struct _ov_view;
class CParticleCamera;

class CParticleSystem : public CObjectSystem {
 public:
  CParticleSystem();
  ~CParticleSystem() override;
  CParticleSystem(const CParticleSystem&) = delete;
  CParticleSystem& operator=(const CParticleSystem&) = delete;

  static CParticleSystem* instance;
  static CParticleSystem* getInstance();

  void update(float dt) override;
  void doAction(const CPacket&, float) override {}
  void updateState() {}

  // Copies the template for each view; each copy is alive and knows its view.
  void emitParticle(const CParticle* particle);
  // A copy of the template (and of its chain) in reserved slots, dormant; null without room.
  CParticle* emitDormantParticle(const CParticle* particle);
  // The first block of that shape with a free slot, or a new one while the pool has room; else null.
  CParticleBlock* getParticleBlock(ParticleType type);
  // Farthest first: 1 when a is nearer than b, -1 when farther.
  static int particleCompareZ(const CParticle* a, const CParticle* b);

  // Where view v's camera stood at the last update; false when that view has none.
  bool cameraPosition(uint32_t v, qmVector3d& at) const {
    if (v >= 2 || camera_[v].camera == nullptr) return false;
    at = camera_[v].position;
    return true;
  }

  // The particles in used slots (alive, dormant or waiting), in pool order.
  std::vector<CParticle*> usedParticles();
  // The first broken pool invariant (counts, reserved chains), or null.
  const char* validate();

  std::vector<CParticleBlock*> block;
  uint32_t maxParticleNum = 3000;
  uint8_t maxParticleNumEnabledFlag = 0;
  uint32_t currentParticleNum = 0;
  uint32_t maxParticleNumDraw = 2000;
  _matrix4 faceCameraMat[2];
  qmVector3d lastCamForward[2] = {qmVector3d(0, 1, 0), qmVector3d(0, 1, 0)};
  uint8_t useNewFaceCameraMat[2] = {0, 0};
  int32_t cameraId[2] = {-1, -1};
  float zFarClip = 6000.0f;
  _ov_view* viewPtr[2] = {nullptr, nullptr};
  std::vector<CParticle*> sortPList[2];
  uint32_t views = 1;  // 2 in split screen, set by the race

 private:
  struct ViewCamera {
    CParticleCamera* camera;
    qmVector3d position, forward, right, up;
  };
  void prepareView(uint32_t v);
  // One advance of the particle's shape; false when it died.
  bool advance(CParticle* p);
  void advanceLine(CLineParticle* p);
  void advanceTri(CTriParticle* p);
  void advanceQuad(CQuadParticle* p);
  void kill(CParticle* p);
  void freeDormantChain(CParticle* chain);
  void cull(CParticle* p);
  // Calls fn on the particle of every used slot, block by block in slot order (a slot freed by fn is passed over after).
  template <typename Fn>
  void forEachUsedSlot(Fn fn) {
    for (CParticleBlock* b : block) {
      if (b->usedCount == 0) continue;
      for (uint32_t i = 0; i < b->particleCount; ++i)
        if (!b->available[i]) fn(b->at(i));
    }
  }

  ViewCamera camera_[2] = {};
};
