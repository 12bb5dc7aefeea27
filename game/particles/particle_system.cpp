/*
 * Moves pooled particles and builds the draw lists: emitParticle fills slots from a template,
 * update runs advance on the used slots, and surviving particles are put in sortPList by pointer.
 * A slot and its particle's state change together: emitDormantParticle takes the slot when it sets
 * the state, while kill and freeDormantChain release it as they mark the particle dead. The lists
 * and the chain links point into block storage and own nothing. prepareView must run before the
 * first pass, because advanceTri, advanceQuad and cull read the matrices and camera values it
 * stores.
 */
#include "game/particles/particle_system.h"

#include <algorithm>
#include <cmath>

#include "engine/base/quaternion.h"
#include "game/model/model.h"
#include "game/particles/particle_camera.h"
#include "game/records/race_state.h"

CParticleSystem* CParticleSystem::instance = nullptr;

namespace {

// Race option bit: particles on.
constexpr int32_t kParticlesOption = 0x10000;

// The camera-facing matrix is rebuilt once the camera has turned by more than about 31.8 degrees.
constexpr float kRebuildCosine = 0.85f;

bool particlesOn() {
  return CQmGame::gameOptions != nullptr && (CQmGame::gameOptions->gameOptions & kParticlesOption) != 0;
}

// v as a row vector through m: x row 0 + y row 1 + z row 2 + row 3.
qmVector3d turned(const _matrix4& m, const qmVector3d& v) {
  return qmVector3d(v.x * m.M[0][0] + v.y * m.M[1][0] + v.z * m.M[2][0] + m.M[3][0],
                    v.x * m.M[0][1] + v.y * m.M[1][1] + v.z * m.M[2][1] + m.M[3][1],
                    v.x * m.M[0][2] + v.y * m.M[1][2] + v.z * m.M[2][2] + m.M[3][2]);
}

// Each sum is cut to its low eight bits and not clamped, so 250 plus a rate of 10 gives 4. A rate
// of 255 therefore works as a step of minus 1.
void addColourRate(CParticle* p) {
  p->color.r = static_cast<uint8_t>(p->color.r + p->colorRate.r);
  p->color.g = static_cast<uint8_t>(p->color.g + p->colorRate.g);
  p->color.b = static_cast<uint8_t>(p->color.b + p->colorRate.b);
  p->color.a = static_cast<uint8_t>(p->color.a + p->colorRate.a);
}

// The destination may be cast statically because its slot comes from a block of that shape. The
// template is checked with dynamic_cast, and one whose class does not match its type copies no
// shape fields, leaving what the slot held before.
void copyShape(const CParticle* from, CParticle* to) {
  switch (to->type) {
    case LINE_PARTICLE:
      if (auto* f = dynamic_cast<const CLineParticle*>(from)) {
        auto* t = static_cast<CLineParticle*>(to);
        t->worldVerts[0] = f->worldVerts[0];
        t->worldVerts[1] = f->worldVerts[1];
      }
      break;
    case TRI_PARTICLE:
      if (auto* f = dynamic_cast<const CTriParticle*>(from)) {
        auto* t = static_cast<CTriParticle*>(to);
        for (int k = 0; k < 3; ++k) {
          t->u[k] = f->u[k];
          t->v[k] = f->v[k];
          t->verts[k] = f->verts[k];
          t->worldVerts[k] = f->worldVerts[k];
        }
        t->angVel = f->angVel;
        t->expand = f->expand;
      }
      break;
    case QUAD_PARTICLE:
      if (auto* f = dynamic_cast<const CQuadParticle*>(from)) {
        auto* t = static_cast<CQuadParticle*>(to);
        t->size = f->size;
        t->angVel = f->angVel;
        t->expand = f->expand;
        for (int k = 0; k < 4; ++k) t->worldVerts[k] = f->worldVerts[k];
      }
      break;
    default:
      break;
  }
}

}  // namespace

CParticleSystem::CParticleSystem() {
  for (int v = 0; v < 2; ++v) {
    // The identity agrees with the starting lastCamForward of (0, 1, 0), as its second row is that
    // same forward. prepareView keeps it until the camera looks far enough away from that
    // direction.
    M4_Identity(&faceCameraMat[v]);
    sortPList[v].reserve(5000);
  }
}

CParticleSystem::~CParticleSystem() {
  for (auto& list : sortPList) list.clear();
  for (CParticleBlock* b : block) delete b;
  block.clear();
  if (instance == this) instance = nullptr;
}

CParticleSystem* CParticleSystem::getInstance() {
  if (instance == nullptr) instance = new CParticleSystem();
  return instance;
}

CParticleBlock* CParticleSystem::getParticleBlock(ParticleType type) {
  if (particleBlockSize(type) == 0) return nullptr;
  uint32_t total = 0;
  for (CParticleBlock* b : block) {
    if (b->type == type && b->freeCount > 0) return b;
    total += b->particleCount;
  }
  // The size of the newest block stands for the growth to come. With quads alone and a limit of
  // 3000, the 29th block is made at 2800 + 100 = 2900, and a 30th is refused because 2900 + 100
  // reaches the limit. An empty pool uses 0 here.
  const uint32_t last = block.empty() ? 0 : block.back()->particleCount;
  if (total + last >= maxParticleNum) return nullptr;
  block.push_back(new CParticleBlock(type));
  return block.back();
}

CParticle* CParticleSystem::emitDormantParticle(const CParticle* t) {
  if (t == nullptr) return nullptr;
  CParticleBlock* b = getParticleBlock(t->type);
  if (b == nullptr) return nullptr;
  const int32_t slot = b->firstFree();
  if (slot < 0) return nullptr;
  CParticle* p = b->at(static_cast<uint32_t>(slot));
  // The base fields, then the shape's own.
  p->flags = t->flags;
  p->duration = t->duration;
  p->time = t->time;
  p->pos = t->pos;
  p->rot = t->rot;
  p->vel = t->vel;
  p->gravity = t->gravity;
  p->texID = t->texID;
  p->z = t->z;
  p->color = t->color;
  p->colorRate = t->colorRate;
  p->scale = t->scale;
  p->waitTime = t->waitTime;
  p->directionSpeed = t->directionSpeed;
  p->directionVector = t->directionVector;
  p->viewIndex = t->viewIndex;
  copyShape(t, p);
  p->type = t->type;
  p->block = b;
  p->index = static_cast<uint32_t>(slot);
  p->state = DORMANT_PARTICLE;
  // Held from now on, so that no later emission takes it while it waits for its parent.
  b->take(static_cast<uint32_t>(slot));
  // The recursion copies the chain link by link, each link into a slot of its own shape. If a link
  // finds no room the chain simply ends there, and the particle before it is still returned.
  p->particle = t->particle != nullptr ? emitDormantParticle(t->particle) : nullptr;
  return p;
}

void CParticleSystem::emitParticle(const CParticle* t) {
  if (t == nullptr || t->type == NONE_PARTICLE) return;
  const uint32_t n = views == 2 ? 2 : 1;
  for (uint32_t v = 0; v < n; ++v) {
    CParticle* p = emitDormantParticle(t);
    // A view without room is skipped and the other view still gets its try, so one call may yield
    // a copy for just one of two views.
    if (p == nullptr) continue;
    p->state = ALIVE_PARTICLE;
    // The whole chain gets the view number, because a link woken later is culled and turned by its
    // own viewIndex.
    for (CParticle* c = p; c != nullptr; c = c->particle) c->viewIndex = v;
  }
}

// Equal depths give 0, which the sort in update reads as "not before"; std::sort needs that strict
// ordering.
int CParticleSystem::particleCompareZ(const CParticle* a, const CParticle* b) {
  if (a->z < b->z) return 1;
  if (a->z > b->z) return -1;
  return 0;
}

// Marks the particle dead and gives back its slot together with any dormant chain it still
// carries. The link is cleared so that a reused slot does not lead to particles that belong to
// someone else by then.
void CParticleSystem::kill(CParticle* p) {
  p->state = DEAD_PARTICLE;
  if (p->block != nullptr) p->block->release(p->index);
  freeDormantChain(p->particle);
  p->particle = nullptr;
}

void CParticleSystem::freeDormantChain(CParticle* chain) {
  // Stops at the first link that is not dormant, since a waiting or alive particle runs on its own
  // and releases its own slot. The next pointer is read before the link is cleared.
  while (chain != nullptr && chain->state == DORMANT_PARTICLE) {
    CParticle* next = chain->particle;
    chain->state = DEAD_PARTICLE;
    chain->particle = nullptr;
    if (chain->block != nullptr) chain->block->release(chain->index);
    chain = next;
  }
}

void CParticleSystem::advanceLine(CLineParticle* p) {
  const qmVector3d previous = p->pos;
  if (p->flags & PARTICLE_GRAVITY) p->vel.y += p->gravity;
  if (p->flags & PARTICLE_MOVE) p->pos = p->pos + p->vel;
  addColourRate(p);
  p->worldVerts[1] = p->pos;
  // The tail lies back along this step's movement, stretched by scale: a move from x = 0 to x = 10
  // with scale 2 puts the head at 10 and the tail at -10. Without PARTICLE_MOVE both ends
  // coincide.
  p->worldVerts[0] = p->pos + (previous - p->pos) * p->scale;
}

void CParticleSystem::advanceTri(CTriParticle* p) {
  if (p->flags & PARTICLE_GRAVITY) p->vel.y += p->gravity;
  if (p->flags & PARTICLE_MOVE) p->pos = p->pos + p->vel;
  addColourRate(p);
  _matrix4 spin;
  if (!(p->flags & PARTICLE_FACE_CAMERA)) {
    p->rot = p->rot + p->angVel;
    const _vector3d angles = {p->rot.x, p->rot.y, p->rot.z};
    M4_Identity(&spin);
    M4_SetRotationsXYZ(&spin, &angles);
  }
  const _matrix4& m = (p->flags & PARTICLE_FACE_CAMERA) ? faceCameraMat[p->viewIndex & 1] : spin;
  // Growth is worked out from the original vertices each time and does not build up: expand 0.1 at
  // time 5 gives 1.5 times the template's size. advance raises time only after this call.
  const float grow = (p->flags & PARTICLE_EXPAND) ? 1.0f + p->expand * p->time : 1.0f;
  for (int k = 0; k < 3; ++k) p->worldVerts[k] = p->pos + turned(m, p->verts[k] * grow);
}

// Moves the quad, rebuilds its corners and counts its life down itself, unlike the line and
// triangle, whose counters advance() handles. A frozen quad still moves and ages but keeps its old
// world corners and does not wake its chain, so kill frees that chain later. Without
// PARTICLE_FACE_CAMERA the world corners also stay as they were copied.
void CParticleSystem::advanceQuad(CQuadParticle* p) {
  if (p->flags & PARTICLE_DIRECTION) p->vel = p->vel + p->directionVector;
  if (p->flags & PARTICLE_GRAVITY) p->vel.y += p->gravity;
  if (p->flags & PARTICLE_MOVE) p->pos = p->pos + p->vel;
  addColourRate(p);
  qmVector3d corner[4];
  const bool frozen = (p->flags & PARTICLE_FROZEN) != 0;
  if (!frozen) {
    const qmVector3d h = p->size * 0.5f;
    // The zero component of size picks the plane: z = 0 gives an x-y quad, otherwise y = 0 gives
    // an x-z quad, and anything else is laid out in y-z with size.x ignored.
    if (p->size.z == 0.0f) {
      corner[0] = qmVector3d(-h.x, -h.y, 0);
      corner[1] = qmVector3d(-h.x, h.y, 0);
      corner[2] = qmVector3d(h.x, h.y, 0);
      corner[3] = qmVector3d(h.x, -h.y, 0);
    } else if (p->size.y == 0.0f) {
      corner[0] = qmVector3d(-h.x, 0, -h.z);
      corner[1] = qmVector3d(-h.x, 0, h.z);
      corner[2] = qmVector3d(h.x, 0, h.z);
      corner[3] = qmVector3d(h.x, 0, -h.z);
    } else {
      corner[0] = qmVector3d(0, -h.y, -h.z);
      corner[1] = qmVector3d(0, -h.y, h.z);
      corner[2] = qmVector3d(0, h.y, h.z);
      corner[3] = qmVector3d(0, h.y, -h.z);
    }
    if (p->flags & PARTICLE_EXPAND) {
      const float grow = 1.0f + p->expand * p->time;
      for (qmVector3d& c : corner) c = c * grow;
    }
    if (p->flags & PARTICLE_FACE_CAMERA) {
      for (int k = 0; k < 4; ++k) p->worldVerts[k] = p->pos + turned(faceCameraMat[p->viewIndex & 1], corner[k]);
    }
  }
  p->time += 1.0f;
  p->duration -= 1;
  // The wake-up comes in the advance that brings duration to 0, while this quad is still alive;
  // the next advance kills it. By then the link is null, so kill cannot free the successor.
  if (!frozen && p->duration == 0 && p->particle != nullptr && p->particle->state == DORMANT_PARTICLE) {
    CParticle* next = p->particle;
    if (p->flags & PARTICLE_HAND_ON) {
      // corner[2] is the positive half extent in each of the three layouts, so doubling it gives
      // the full size after growth. A size of (10, 20, 0) grown by 1.5 has corner[2] = (7.5, 15,
      // 0) and hands on (15, 30, 0).
      if (auto* q = dynamic_cast<CQuadParticle*>(next)) q->size = corner[2] * 2.0f;
      next->pos = p->pos;
      next->color = p->color;
    }
    next->state = WAITING_PARTICLE;
    next->waitTime = 1;
    p->particle = nullptr;  // handed on: no longer this particle's to free
  }
}

// Steps one particle according to its state. A waiting one counts down and turns alive without
// moving in that call, and a dormant one is left alone but still returns true, so callers check
// for ALIVE_PARTICLE as well. The duration test comes before the movement: a particle emitted with
// duration 1 moves once and dies on the following call.
bool CParticleSystem::advance(CParticle* p) {
  if (p->state == WAITING_PARTICLE) {
    if (p->waitTime > 0) p->waitTime -= 1;
    if (p->waitTime == 0) p->state = ALIVE_PARTICLE;  // its slot is already held
    return true;
  }
  if (p->state != ALIVE_PARTICLE) return p->state != DEAD_PARTICLE;
  // At this level a quad dies at its next advance whatever life it has left, and kill frees its
  // chain too.
  if (p->type == QUAD_PARTICLE && CQmGame::performance == PERFORMANCE_VERY_SLOW) p->duration = 0;
  if (p->duration == 0) {
    kill(p);
    return false;
  }
  switch (p->type) {
    case LINE_PARTICLE:
      advanceLine(static_cast<CLineParticle*>(p));
      p->time += 1.0f;
      p->duration -= 1;
      break;
    case TRI_PARTICLE:
      advanceTri(static_cast<CTriParticle*>(p));
      p->time += 1.0f;
      p->duration -= 1;
      break;
    case QUAD_PARTICLE:
      advanceQuad(static_cast<CQuadParticle*>(p));
      break;
    default:
      break;
  }
  return true;
}

void CParticleSystem::prepareView(uint32_t v) {
  ViewCamera& c = camera_[v];
  sortPList[v].clear();
  CModelObject* object = CModel::modelPtr != nullptr ? CModel::modelPtr->getObject(cameraId[v]) : nullptr;
  c.camera = dynamic_cast<CParticleCamera*>(object);
  useNewFaceCameraMat[v] = 0;
  if (c.camera == nullptr) return;
  c.position = c.camera->particleCameraPosition();
  c.forward = c.camera->particleCameraForward();
  c.right = c.camera->particleCameraRight();
  c.up = c.camera->particleCameraUp();
  // The product of the two forward vectors is the cosine of the angle between them. The comparison
  // is with the forward of the last rebuild, not of the last update, so slow turning adds up until
  // it triggers one.
  if (lastCamForward[v] * c.forward < kRebuildCosine) {
    // Rows: a vertex's x runs along the camera's right, y along its forward, z along its up.
    _matrix4& m = faceCameraMat[v];
    M4_Identity(&m);
    // Only the upper three rows and columns are written. Row 3 keeps the identity's zeros, so
    // turned() rotates a vertex without shifting it.
    const qmVector3d* rows[3] = {&c.right, &c.forward, &c.up};
    for (int i = 0; i < 3; ++i) {
      m.M[i][0] = rows[i]->x;
      m.M[i][1] = rows[i]->y;
      m.M[i][2] = rows[i]->z;
    }
    useNewFaceCameraMat[v] = 1;
    lastCamForward[v] = c.forward;
  }
}

// Depth is measured along the camera's forward and the sideways distance along its right; height
// is not tested. At depth 100, a particle 90 to the side is listed, one at 105 is left out but
// lives on, and one at 120 is killed. The band between 1 and 1.1 keeps particles near the edge
// from dying as soon as they leave the picture. A depth of exactly 0 neither lists nor kills.
void CParticleSystem::cull(CParticle* p) {
  const uint32_t v = p->viewIndex & 1;
  const ViewCamera& c = camera_[v];
  if (c.camera == nullptr) return;  // no camera: nothing drawn in that view
  const qmVector3d d = p->pos - c.position;
  p->z = d * c.forward;
  const float s = std::fabs(d * c.right);
  if (p->z > 0.0f) {
    if (s < p->z) {
      if (p->z <= zFarClip) {
        sortPList[v].push_back(p);
      } else {
        kill(p);
      }
    } else if (s > 1.1f * p->z) {
      kill(p);
    }
  } else if (p->z < 0.0f) {
    kill(p);
  }
}

void CParticleSystem::update(float) {
  if (!particlesOn()) return;
  const uint32_t n = views == 2 ? 2 : 1;
  for (uint32_t v = 0; v < 2; ++v) {
    if (v < n) {
      prepareView(v);
    } else {
      sortPList[v].clear();
      camera_[v].camera = nullptr;
    }
  }
  // This pass and the one below each advance every used slot, so a particle with duration 10 uses
  // it up in five updates. Depth-sorted particles are listed here, before the sort, and the others
  // are appended after it, which leaves the sorted part in order.
  forEachUsedSlot([&](CParticle* p) {
    if (advance(p) && p->state == ALIVE_PARTICLE && (p->flags & PARTICLE_DEPTH_SORT)) cull(p);
  });
  if (CQmGame::performance < PERFORMANCE_SLOW) {
    for (uint32_t v = 0; v < n; ++v)
      std::sort(sortPList[v].begin(), sortPList[v].end(),
                [](const CParticle* a, const CParticle* b) { return particleCompareZ(a, b) < 0; });
  }
  forEachUsedSlot([&](CParticle* p) {
    const uint32_t v = p->viewIndex & 1;
    if (advance(p) && p->state == ALIVE_PARTICLE && !(p->flags & PARTICLE_DEPTH_SORT) && camera_[v].camera != nullptr)
      sortPList[v].push_back(p);
  });
}

std::vector<CParticle*> CParticleSystem::usedParticles() {
  std::vector<CParticle*> out;
  for (CParticleBlock* b : block)
    for (uint32_t i = 0; i < b->particleCount; ++i)
      if (!b->available[i]) out.push_back(b->at(i));
  return out;
}

// Returns at the first broken rule, going block by block, and changes nothing. The stored counts
// are checked against each other first and then against a recount of the slots.
const char* CParticleSystem::validate() {
  uint32_t total = 0;
  for (CParticleBlock* b : block) {
    total += b->particleCount;
    if (b->freeCount + b->usedCount != b->particleCount) return "a block's free and used counts do not add up";
    uint32_t used = 0;
    for (uint32_t i = 0; i < b->particleCount; ++i) {
      const CParticle* p = b->at(i);
      if (p->block != b || p->index != i) return "a particle does not know its slot";
      if (b->available[i]) {
        if (p->state != DEAD_PARTICLE) return "a free slot holds a particle that is not dead";
      } else {
        ++used;
        if (p->state == DEAD_PARTICLE) return "a used slot holds a dead particle";
      }
      if (p->particle != nullptr && p->particle->state == DEAD_PARTICLE && p->state != DEAD_PARTICLE)
        return "a particle's chain is dead";
    }
    if (used != b->usedCount) return "a block's used count does not match its slots";
  }
  if (total > maxParticleNum) return "the pool passes its limit";
  return nullptr;
}
