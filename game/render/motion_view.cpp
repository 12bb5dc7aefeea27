/*
 * Draws a skinned model posed by motions from a world file. The constructor copies the skeleton
 * and allocates the angle arrays and the bone palette for its bone count. LoadMotion and
 * SetBlendMotion choose checked motion blocks, sampleCurrent and sampleBlend turn a time into
 * joint angles, and buildPalette turns the current angles into matrices. render then places and
 * lights the model, picks its level and draws with the palette as last built, so sampling and
 * buildPalette must come before it.
 */
#include "game/render/motion_view.h"

#include <cmath>
#include <cstring>

#include "engine/anim/anim_pose.h"
#include "engine/base/device_table.h"
#include "engine/base/heap.h"
#include "engine/base/quaternion.h"
#include "engine/frame/engine_state.h"
#include "engine/frame/texture_memory.h"
#include "engine/frame/view.h"
#include "engine/geometry/geo_block.h"
#include "engine/geometry/geo_draw.h"
#include "engine/geometry/light.h"
#include "engine/geometry/view_matrices.h"
#include "game/model/file_manager.h"
#include "game/model/geometry.h"
#include "game/model/model.h"
#include "game/model/model_object.h"
#include "game/model/race_hooks.h"
#include "game/model/resource_storage.h"
#include "game/records/game_options.h"
#include "game/records/race_state.h"
#include "game/render/view_3d.h"
#include "game/world/world_model.h"

// Shared by all views, so only the first damaged model or motion is printed, which keeps a bad
// file from filling the log.
bool CMotionView::reportedBadData = false;

namespace {

CObjectDescription* descriptionOf(int id) {
  return descriptionResource != nullptr ? descriptionResource->get(id) : nullptr;
}

CGeometry* geometryOf(int id) { return geometryResource != nullptr ? geometryResource->get(id) : nullptr; }

bool racePaused() { return raceHooks.pauseSwitch == 1; }

int32_t raceOptionBits() { return CQmGame::gameOptions != nullptr ? CQmGame::gameOptions->gameOptions : 0; }

// The light sets by world type: light 0's colour and the ambient colour.
struct LightSet {
  float light0, light0b, light0c;
  float ambient, ambientb, ambientc;
};
constexpr LightSet kLightSets[8] = {
    {128, 128, 128, 36, 36, 36},  // normal
    {64, 64, 64, 20, 20, 20},     // night
    {80, 80, 128, 36, 36, 40},    // winter
    {128, 80, 80, 40, 36, 36},    // sunset
    {128, 128, 128, 38, 38, 38},  // desert (and a second light)
    {128, 128, 128, 28, 28, 28},  // dark indoor
    {128, 128, 128, 36, 36, 36},  // indoor
    {128, 128, 128, 36, 36, 36},  // forest
};
constexpr int32_t kDesertWorld = 4;

}  // namespace

// A failure here does not stop construction: it is kept in geometryOk_ or motionOk_, and the
// drawing and sampling methods ask valid() before they work.
CMotionView::CMotionView(int objectId, int descriptionId, int playerNumber, int motion, unsigned int, void* worldFile)
    : C3DViewObject(objectId, descriptionId), worldFile(worldFile), playerNumber(playerNumber) {
  // The skeleton of the description's first geometry, copied.
  _skeleton source{0, nullptr};
  if (CObjectDescription* d = descriptionOf(descriptionId); d != nullptr && !d->geometryIdList.empty()) {
    CGeometry* g = geometryOf(d->geometryIdList[0]);
    if (g != nullptr && g->geo != nullptr && ovEngineGetSkeleton(g->geo, &source) != 0 && source.boneCount > 0) {
      geometryOk_ = true;
    }
  }
  if (!geometryOk_) reportBadData("model without a skeleton, description", descriptionId);
  if (geometryOk_) {
    // The view owns this copy and the destructor frees it. boneCount is set only after the copy
    // succeeded, so a failed allocation leaves a skeleton of 0 bones.
    skel.boneArray =
        static_cast<_bone*>(x_fn_malloc(static_cast<int>(sizeof(_bone) * source.boneCount), __FILE__, __LINE__));
    if (skel.boneArray != nullptr) {
      std::memcpy(skel.boneArray, source.boneArray, sizeof(_bone) * source.boneCount);
      skel.boneCount = source.boneCount;
    } else {
      geometryOk_ = false;
    }
  }
  numBones = static_cast<int32_t>(skel.boneCount);

  // The shared file manager, created on first use (only when there is a file to read).
  if (worldFile != nullptr) fileManager = CFileManager::getFileManager();
  // Has to follow the skeleton and the file manager, because motionBlock uses both: it checks the
  // motion against the bone count.
  anim = motionBlock(motion);
  motionOk_ = anim != nullptr;
  if (anim != nullptr) {
    ovAnimInitAnimation(anim);
    ovAnimAllocWorkingAnimation(anim);
    motionFrames = ovAnimGetAnimationLength(anim);
  }

  angleArray = ovAnimAllocAngleArray(&skel);
  blendAngleArray = ovAnimAllocAngleArray(&skel);
  bonePalette = skel.boneCount > 0 ? ovAnimAllocBonePalette(&skel) : nullptr;
  if (angleArray == nullptr || blendAngleArray == nullptr || (skel.boneCount > 0 && bonePalette == nullptr)) {
    geometryOk_ = false;
  }
  // buildPalette multiplies by this transform, so it is set first.
  M4_Identity(&worldTransform);
  if (bonePalette != nullptr && angleArray != nullptr) buildPalette();
  currentMotion = static_cast<uint32_t>(motion);
}

// Frees what the view allocated for its skeleton; the motion blocks come from the file manager and
// are not freed here.
CMotionView::~CMotionView() {
  if (skel.boneArray != nullptr) x_free(skel.boneArray);
  if (angleArray != nullptr) ovAnimFreeAngleArray(angleArray);
  if (blendAngleArray != nullptr) ovAnimFreeAngleArray(blendAngleArray);
  if (bonePalette != nullptr) ovAnimFreeBonePalette(bonePalette);
}

void CMotionView::reportBadData(const char* what, int index) {
  if (reportedBadData) return;
  reportedBadData = true;
  x_printf("Racer views: damaged or missing %s %d; that model is not drawn\n", what, index);
}

// Returns a motion only if its size covers the header and it validates for this skeleton's bone
// count; otherwise null. A view without usable geometry returns null silently, as the constructor
// has already reported it.
_animation* CMotionView::motionBlock(int index) {
  if (worldFile == nullptr || fileManager == nullptr || index < 0 || !geometryOk_) {
    if (geometryOk_) reportBadData("motion", index);
    return nullptr;
  }
  auto* block = static_cast<_animation*>(fileManager->loadSubFile(worldFile, static_cast<unsigned int>(index)));
  const int32_t size = fileManager->getSubFileLength(worldFile, static_cast<unsigned int>(index));
  if (block == nullptr || size < static_cast<int32_t>(kAnimHeaderBytes) ||
      !ovAnimValidate(block, static_cast<uint32_t>(size), skel.boneCount)) {
    reportBadData("motion", index);
    return nullptr;
  }
  return block;
}

void CMotionView::update(C3DView*, float) {}

void CMotionView::UpdateFrame(C3DView*, unsigned int) {}

// Starts a motion either as the current one or as the one to blend to. With only blendIfRunning
// set, a current motion still at time 0 is replaced outright, while one already under way is kept
// and blended from.
void CMotionView::LoadMotion(int motion, unsigned int reverseFlag, bool forceBlend, bool blendIfRunning) {
  const bool blend = forceBlend || (blendIfRunning && currentFrame != 0.0f);
  _animation* block = motionBlock(motion);
  if (block == nullptr) motionOk_ = false;
  if (block != nullptr) {
    ovAnimInitAnimation(block);
    ovAnimAllocWorkingAnimation(block);
  }
  // A rejected block is still stored below, as null with length 0; the sampling methods return
  // early on it.
  const float length = block != nullptr ? ovAnimGetAnimationLength(block) : 0.0f;
  if (blend) {
    blendAnim = block;
    blendCurrentFrame = 0.0f;
    blendMotionFrames = length;
    blendMotion = static_cast<uint32_t>(motion);
    blendReverse = reverseFlag;
    // The current motion and its time stay untouched, so it can go on being sampled beside the new
    // one.
    doTransition = 1;
  } else {
    anim = block;
    currentFrame = 0.0f;
    currentMotion = static_cast<uint32_t>(motion);
    motionFrames = length;
    reverse = reverseFlag;
    doTransition = 0;
  }
}

// Sets the second motion from a chosen frame but, unlike LoadMotion, leaves doTransition alone.
void CMotionView::SetBlendMotion(unsigned int motion, unsigned int startFrame, unsigned int reverseFlag) {
  _animation* block = motionBlock(static_cast<int>(motion));
  if (block == nullptr) motionOk_ = false;
  if (block != nullptr) {
    ovAnimInitAnimation(block);
    ovAnimAllocWorkingAnimation(block);
  }
  blendAnim = block;
  // Frames count 60 to the second, so start frame 30 becomes time 0.5.
  blendCurrentFrame = static_cast<float>(startFrame) / 60.0f;
  blendMotion = motion;
  blendReverse = reverseFlag;
  blendMotionFrames = block != nullptr ? ovAnimGetAnimationLength(block) : 0.0f;
}

// The value -1 stands for the last frame, one frame time before the end of the motion.
void CMotionView::setCurrentFrame(float t) { currentFrame = t == -1.0f ? motionFrames - kMotionFrameTime : t; }

void CMotionView::sampleCurrent() {
  if (!valid() || anim == nullptr || angleArray == nullptr) return;
  ovAnimGetAngle(angleArray, anim, &skel, 0, currentFrame);
  // Mirrors the sampled angles in place, so it must follow the sampling and run once per sample.
  if (doMirror != 0) ovAnimMirrorAnglesFast(angleArray, &skel);
}

void CMotionView::sampleBlend() {
  if (!valid() || blendAnim == nullptr || blendAngleArray == nullptr) return;
  ovAnimGetAngle(blendAngleArray, blendAnim, &skel, 0, blendCurrentFrame);
  if (blendMirror != 0) ovAnimMirrorAnglesFast(blendAngleArray, &skel);
}

// Reads only angleArray; the angles sampled for the blend motion have no effect unless they have
// been worked into it first.
void CMotionView::buildPalette() {
  if (bonePalette == nullptr || angleArray == nullptr || skel.boneCount == 0) return;
  ovAnimGetMatriciesFast(bonePalette, angleArray, &skel, &worldTransform);
}

// Sets all three lights and the ambient colour on every call, unused lights as black, so nothing
// remains from a model lit before.
void CMotionView::setupLights(unsigned int flash) {
  float dir0[4] = {-0.037f, 0.878f, 0.477f, 0.0f};
  float dir1[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  float dir2[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  float col0[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  float col1[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  float col2[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  float amb[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  if (flash != 0 && !racePaused()) {
    // The level swings between 0 and 128 in steps of 75, turning at the limits: rising from 0 it
    // goes 75, 128, 53, 0. While the race is paused it keeps its value and the world's normal
    // lighting is used.
    curLightLevel += curLightDir == 1 ? 75.0f : -75.0f;
    if (curLightLevel > 128.0f) {
      curLightLevel = 128.0f;
      curLightDir = 0;
    }
    if (curLightLevel < 0.0f) {
      curLightLevel = 0.0f;
      curLightDir = 1;
    }
    col0[0] = col0[1] = col0[2] = curLightLevel;
    amb[0] = amb[1] = amb[2] = 36.0f;
  } else {
    const int32_t type = CWorldModel::worldType;
    // Types past the table do not occur in world files; they light as the normal world.
    const LightSet& s = kLightSets[type >= 0 && type < 8 ? type : 0];
    col0[0] = s.light0;
    col0[1] = s.light0b;
    col0[2] = s.light0c;
    amb[0] = s.ambient;
    amb[1] = s.ambientb;
    amb[2] = s.ambientc;
    if (type == kDesertWorld) {
      // The second light mirrors the first in z and has half its brightness.
      dir1[0] = -0.037f;
      dir1[1] = 0.878f;
      dir1[2] = -0.477f;
      col1[0] = col1[1] = col1[2] = 64.0f;
    }
  }
  ovLightSetLightDirection(0, dir0);
  ovLightSetLightDirection(1, dir1);
  ovLightSetLightDirection(2, dir2);
  ovLightSetColor(0, col0);
  ovLightSetColor(1, col1);
  ovLightSetColor(2, col2);
  ovLightSetAmbient(amb);
  // Comes last, after all directions and colours have been set.
  ovLightCreateLightColorMatrix();
}

void CMotionView::calculateLodDepth(C3DView* view, CModelObject* object) {
  // Without a camera depth the level and clipping state of the previous call stay in force.
  if (!cameraDepthOf(view, object, depth)) return;
  // Tested before the player's own model is considered, so beyond the far distance that one is
  // dropped too.
  if (depth > objectFarClipDepthSquared) {
    LOD = -1;
    drawWithClipping = CLIP_OFFSCREEN;
    return;
  }
  if (static_cast<int32_t>(view->viewNum) == playerNumber && CQmGame::splitScreen == 0) {
    LOD = 0;  // the player's own model in a one-player race: always full detail
  } else {
    // Level 0 is kept for the player's own model, so others start at level 1 even close up.
    LOD = depth > objectLod1DepthSquared ? 2 : 1;
  }
}

void CMotionView::calculateLodDepthClip(C3DView* view, CModelObject* object) {
  calculateLodDepth(view, object);
  // A model already dropped for distance must not have its clipping state changed by the frustum
  // test.
  if (LOD == -1 || object == nullptr) return;
  frustumTest(object->getBounds());
}

void CMotionView::modelMatrix(const CModelObject& object, const _vector3d& position, _matrix4* out) {
  _matrix4 pre;
  // A quarter turn about x and a half turn about z, in radians.
  const _vector3d angles = {1.57079637f, 0.0f, 3.14159274f};
  M4_SetRotationsXYZ(&pre, &angles);
  _matrix4 orientation;
  Q_SetupMatrix(&object.qOrientation, &orientation);
  M4_SetTranslation(&orientation, &position);
  M4_Mult(out, &orientation, &pre);  // the pre-rotation first, then placed
}

// Null for a level the description does not have, as well as for geometry that is not loaded.
void* CMotionView::geometryBlock(int lod) const {
  CObjectDescription* d = descriptionOf(descriptionId);
  if (d == nullptr || lod < 0 || static_cast<std::size_t>(lod) >= d->geometryIdList.size()) return nullptr;
  CGeometry* g = geometryOf(d->geometryIdList[static_cast<std::size_t>(lod)]);
  return g != nullptr ? g->geo : nullptr;
}

void CMotionView::drawSkinned(C3DView* view, bool cacheOff) {
  CObjectDescription* d = descriptionOf(descriptionId);
  if (d == nullptr || LOD < 0 || static_cast<std::size_t>(LOD) >= d->geometryIdList.size()) return;
  CGeometry* g = geometryOf(d->geometryIdList[static_cast<std::size_t>(LOD)]);
  if (g == nullptr || g->geo == nullptr) return;
  _geo_skeleton own{0, nullptr};
  // A level whose skeleton is smaller than the palette would read past it.
  if (ovEngineGetSkeleton(g->geo, &own) == 0 || own.boneCount > skel.boneCount) return;
  ovEngineSetBoneArray(bonePalette, &skel);
  ovDisplaySetMode(kSkinnedDisplayMode);
  ovDisplayActivateView(&view->_view3d);
  // Textures are replaced only for levels 0 to 4; a higher level is drawn with those its geometry
  // has.
  if (LOD < 5) g->replaceTextures(&d->textureIdList[LOD]);
  // The cache is turned off for this one draw and must be turned on again for whatever follows.
  if (cacheOff) ovTextureDisableCache();
  ovEngineDrawGeometry(g->geo);
  if (cacheOff) ovTextureEnableCache();
}

void CMotionView::render(C3DView* view) {
  if (view == nullptr || CModel::modelPtr == nullptr || !valid()) return;
  CModelObject* object = CModel::modelPtr->getObject(modelObjectId);
  // Riders are drawn only while their option bit is set; without game options the bits read as 0
  // and nothing is drawn.
  if (object == nullptr || (raceOptionBits() & kDrawRidersOption) == 0) return;
  _matrix4 m;
  modelMatrix(*object, object->position, &m);
  setupLights(0);
  // The matrix and the view must be set before the view is built, and the level is chosen after
  // that.
  ovEngineSetLocalToWorld(&m);
  ovDisplayActivateView(&view->_view3d);
  ovEngineBuildView(&view->_view3d);  // the frustum test reads this object's own local-to-clip
  calculateLodDepthClip(view, object);
  if (LOD == -1) return;
  drawSkinned(view, true);
}
