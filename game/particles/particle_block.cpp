/*
 * Keeps a fixed array of one particle shape and hands out its slots by index. The constructor
 * fills the one array that matches the type, and at() finds a slot through whichever array is set.
 * A caller asks firstFree for an index and then calls take, since firstFree reserves nothing.
 */
#include "game/particles/particle.h"

uint32_t particleBlockSize(ParticleType type) {
  switch (type) {
    case LINE_PARTICLE:
      return 50;
    case TRI_PARTICLE:
      return 32;
    case QUAD_PARTICLE:
      return 100;
    default:
      return 0;
  }
}

CParticleBlock::CParticleBlock(ParticleType t) : type(t) {
  particleCount = particleBlockSize(t);
  if (t == LINE_PARTICLE) lParticle = new CLineParticle[particleCount];
  if (t == TRI_PARTICLE) tParticle = new CTriParticle[particleCount];
  if (t == QUAD_PARTICLE) qParticle = new CQuadParticle[particleCount];
  available = new uint8_t[particleCount > 0 ? particleCount : 1];
  for (uint32_t i = 0; i < particleCount; ++i) {
    available[i] = 1;
    CParticle* p = at(i);
    // The back pointer and index let a particle's owner release its slot without searching the
    // pool.
    p->block = this;
    p->index = i;
  }
  freeCount = particleCount;
}

CParticleBlock::~CParticleBlock() {
  delete[] lParticle;
  delete[] tParticle;
  delete[] qParticle;
  delete[] available;
}

CParticle* CParticleBlock::at(uint32_t i) {
  if (i >= particleCount) return nullptr;
  if (qParticle != nullptr) return &qParticle[i];
  if (tParticle != nullptr) return &tParticle[i];
  if (lParticle != nullptr) return &lParticle[i];
  return nullptr;
}

int32_t CParticleBlock::firstFree() const {
  if (freeCount == 0) return -1;
  for (uint32_t i = 0; i < particleCount; ++i)
    if (available[i]) return static_cast<int32_t>(i);
  return -1;
}

void CParticleBlock::take(uint32_t i) {
  // Taking a held slot does nothing, so freeCount plus usedCount stays equal to particleCount;
  // release has the matching guard.
  if (i >= particleCount || !available[i]) return;
  available[i] = 0;
  --freeCount;
  ++usedCount;
}

void CParticleBlock::release(uint32_t i) {
  if (i >= particleCount || available[i]) return;
  available[i] = 1;
  ++freeCount;
  --usedCount;
}
