#include "game/particles/particle_system.h"

#include "engine/base/device_table.h"

CParticleSystem* CParticleSystem::instance = nullptr;

CParticleSystem::CParticleSystem() { emitted.reserve(maxParticleNum); }

CParticleSystem::~CParticleSystem() {
  if (instance == this) instance = nullptr;
}

CParticleSystem* CParticleSystem::getInstance() {
  if (instance == nullptr) instance = new CParticleSystem();
  return instance;
}

void CParticleSystem::update(float) {}

namespace {

std::unique_ptr<CParticle> copyOf(const CParticle& p) {
  switch (p.type) {
    case LINE_PARTICLE:
      if (auto* line = dynamic_cast<const CLineParticle*>(&p)) return std::make_unique<CLineParticle>(*line);
      break;
    case TRI_PARTICLE:
      if (auto* tri = dynamic_cast<const CTriParticle*>(&p)) return std::make_unique<CTriParticle>(*tri);
      break;
    case QUAD_PARTICLE:
      if (auto* quad = dynamic_cast<const CQuadParticle*>(&p)) return std::make_unique<CQuadParticle>(*quad);
      break;
    default:
      break;
  }
  return nullptr;  // no shape, or a type its object does not have
}

}  // namespace

void CParticleSystem::emitParticle(const CParticle* particle) {
  if (particle == nullptr) return;
  const uint32_t n = views == 2 ? 2 : 1;
  for (uint32_t v = 0; v < n; ++v) {
    if (emitted.size() >= maxParticleNum) {
      if (!reportedFull) x_printf("Particle list full: new particles are dropped\n");
      reportedFull = true;
      return;
    }
    std::unique_ptr<CParticle> copy = copyOf(*particle);
    if (copy == nullptr) return;
    copy->state = ALIVE_PARTICLE;
    copy->viewIndex = v;
    copy->particle = nullptr;  // chained templates are the renderer's to pool
    emitted.push_back(std::move(copy));
  }
}
