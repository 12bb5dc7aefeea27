// Particles: short-lived lines, triangles and quads (mud, dust, exhaust). A
// game effect fills a template of one of these shapes and hands it to the
// particle system (particle_system.h), which copies it into a pooled slot of
// a block of its shape; the template stays the caller's.
//
// A pooled particle is alive (drawn and aged), dead (its slot free), dormant
// (a chained copy waiting for its parent quad to hand over) or waiting (woken,
// alive after its wait). Dormant and waiting particles hold their slots: a
// slot is free only when its particle is dead.
#pragma once

#include <cstdint>

#include "game/model/game_math.h"

enum ParticleType : int32_t {
  NONE_PARTICLE = 0,
  LINE_PARTICLE = 1,
  TRI_PARTICLE = 2,
  QUAD_PARTICLE = 3,
  NUM_PARTICLE_TYPES = 4
};

enum ParticleState : int32_t { DEAD_PARTICLE = 0, ALIVE_PARTICLE = 1, DORMANT_PARTICLE = 2, WAITING_PARTICLE = 3 };

// Behaviour bits of CParticle::flags.
enum ParticleFlags : uint32_t {
  PARTICLE_GRAVITY = 0x01,      // gravity is added to vel.y each update
  PARTICLE_MOVE = 0x02,         // vel is added to pos each update
  PARTICLE_EXPAND = 0x04,       // vertices scaled by 1 + expand x time
  PARTICLE_FACE_CAMERA = 0x08,  // vertices turned to face the view's camera
  PARTICLE_DEPTH_SORT = 0x10,   // depth-culled and sorted against the camera
  PARTICLE_HAND_ON = 0x20,      // quads: size, position and colour go to the chained particle
  PARTICLE_FROZEN = 0x40,       // quads: vertices not rebuilt, no chained particle follows
  PARTICLE_DIRECTION = 0x80,    // quads: directionVector added to vel each update
};

class CParticleBlock;

struct CColorRGBA {
  CColorRGBA() = default;  // leaves the channels unset
  CColorRGBA(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha) : r(red), g(green), b(blue), a(alpha) {}
  uint8_t r, g, b, a;
};

// The change per update of each channel (modulo 256).
struct CColorRateRGBA {
  int8_t r = 0, g = 0, b = 0, a = 0;
};

class CParticle {
 public:
  virtual ~CParticle() = default;

  ParticleType type = NONE_PARTICLE;
  ParticleState state = DEAD_PARTICLE;
  uint32_t flags = 0;
  uint32_t duration = 0;  // updates left to live
  float time = 0.0f;      // updates lived
  qmVector3d pos{0, 0, 0};
  qmVector3d rot{0, 0, 0};  // triangles: rotation angles (radians)
  qmVector3d vel{0, 0, 0};
  float gravity = 0.0f;
  int32_t texID = -1;  // -1: untextured
  float z = 0.0f;      // depth in front of the view's camera
  CColorRGBA color{0, 0, 0, 0};
  CColorRateRGBA colorRate;
  float scale = 0.0f;             // line length factor
  CParticle* particle = nullptr;  // the chained particle that follows this one
  uint32_t waitTime = 0;
  CParticleBlock* block = nullptr;
  uint32_t index = 0;
  float directionSpeed = 0.0f;
  qmVector3d directionVector{0, 0, 0};
  uint32_t viewIndex = 0;  // the player view (0 or 1) a copy belongs to
};

class CLineParticle : public CParticle {
 public:
  CLineParticle() { type = LINE_PARTICLE; }
  qmVector3d worldVerts[2];  // tail, head
};

class CTriParticle : public CParticle {
 public:
  CTriParticle() { type = TRI_PARTICLE; }
  float u[3] = {}, v[3] = {};
  qmVector3d verts[3];  // relative to pos
  qmVector3d angVel{0, 0, 0};
  float expand = 0.0f;
  qmVector3d worldVerts[3];
};

class CQuadParticle : public CParticle {
 public:
  CQuadParticle() { type = QUAD_PARTICLE; }
  qmVector3d size{0, 0, 0};  // full extent; a zero component picks the plane
  qmVector3d angVel{0, 0, 0};
  float expand = 0.0f;
  qmVector3d worldVerts[4];
};

// One pool block of one shape: 50 lines, 32 triangles or 100 quads. A slot
// is free (`available` 1) or holds a live, dormant or waiting particle.
// freeCount + usedCount = particleCount always.
class CParticleBlock {
 public:
  explicit CParticleBlock(ParticleType type);
  virtual ~CParticleBlock();
  CParticleBlock(const CParticleBlock&) = delete;
  CParticleBlock& operator=(const CParticleBlock&) = delete;

  CParticle* at(uint32_t i);
  // The first free slot, -1 when none.
  int32_t firstFree() const;
  void take(uint32_t i);     // marks the slot used
  void release(uint32_t i);  // marks it free again

  ParticleType type;
  CQuadParticle* qParticle = nullptr;
  CTriParticle* tParticle = nullptr;
  CLineParticle* lParticle = nullptr;
  uint8_t* available = nullptr;  // 1: free
  uint32_t freeCount = 0, usedCount = 0, particleCount = 0;
};

// Slots per block of each shape (0 for no shape).
uint32_t particleBlockSize(ParticleType type);
