// CParticleSystem: the one particle system of a race, a model object the
// race creates (`instance`, created on first use when missing; its
// destructor clears the pointer). emitParticle copies a template once per
// player view into a bounded list, `emitted`, in emission order; a template
// of no shape is not emitted, and once the list holds `maxParticleNum`
// particles a new one is dropped (the first drop of a system prints one
// line). Ageing, pooling, culling and drawing are the race renderer's, which
// sets `cameraId` and `viewPtr` per view.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "game/model/model_object.h"
#include "game/particles/particle.h"

struct _ov_view;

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

  // Copies the template (of any shape) for each view; the copy is alive and
  // knows its view.
  void emitParticle(const CParticle* particle);

  std::vector<std::unique_ptr<CParticle>> emitted;  // the copies, oldest first
  uint32_t maxParticleNum = 3000;
  uint32_t maxParticleNumDraw = 2000;
  uint32_t currentParticleNum = 0;
  uint32_t views = 1;  // 2 in split screen, set by the race
  int32_t cameraId[2] = {-1, -1};
  _ov_view* viewPtr[2] = {nullptr, nullptr};
  float zFarClip = 6000.0f;
  qmVector3d lastCamForward[2] = {qmVector3d(0, 1, 0), qmVector3d(0, 1, 0)};
  uint8_t useNewFaceCameraMat[2] = {0, 0};
  bool reportedFull = false;  // the full-list line is printed once
};
