// CMotionView: the 3D view object that draws one skinned, animated model
// (a racer's bike or rider). It holds the model's skeleton (its own copy of
// the geometry's bones), a current motion and a second "blend" motion used in
// place inside a loaded master file, the poses sampled from them, one bone
// matrix per bone, and chooses the light set by the world's type.
//
// The view does not advance its own animation: UpdateFrame and update are
// empty here. The bike view and the rider view step the frames, blend the
// motions and build the palette; the shadow reads their palettes. A plain
// CMotionView still draws the pose its constructor built.
//
// Frame times are seconds; one animation frame is 1/60 s.
//
// Bad data: a model whose geometry block fails geoValidate, or a motion that
// fails ovAnimValidate on the model's skeleton (or is missing), leaves the
// view without it: `valid()` turns false, the view draws nothing and samples
// nothing, and the race's console gets one line about it per race.
#pragma once

#include <cstdint>

#include "engine/anim/anim.h"
#include "engine/base/skeleton.h"
#include "engine/base/vector_matrix.h"
#include "game/render/view_3d.h"

class CFileManager;
class CModelObject;

// One animation frame in seconds.
inline constexpr float kMotionFrameTime = 0.0166666675f;

// Bits of the race options word that switch the racers' drawing on.
inline constexpr int32_t kDrawRidersOption = 0x2000;
inline constexpr int32_t kDrawBikesOption = 0x4000;
inline constexpr int32_t kDrawShadowsOption = 0x8000;
inline constexpr int32_t kDrawRiderBodyOption = 0x40;

// The display mode word the skinned models are drawn with.
inline constexpr uint32_t kSkinnedDisplayMode = 0x4000200;

class CMotionView : public C3DViewObject {
 public:
  // `motion`: sub-file index in `worldFile` of the first motion; `mirror` is
  // ignored here (the rider view takes it as its doMirror).
  CMotionView(int objectId, int descriptionId, int playerNumber, int motion, unsigned int mirror, void* worldFile);
  ~CMotionView() override;
  CMotionView(const CMotionView&) = delete;
  CMotionView& operator=(const CMotionView&) = delete;

  void render(C3DView* view) override;
  void update(C3DView* view, float dt) override;  // empty
  void calculateLodDepthClip(C3DView* view, CModelObject* object) override;
  void calculateLodDepth(C3DView* view, CModelObject* object) override;
  virtual void UpdateFrame(C3DView* view, unsigned int flags);  // empty

  // Starts `motion`: as a blend when forceBlend, or when blendIfRunning and
  // the current motion has left frame 0; otherwise at once.
  void LoadMotion(int motion, unsigned int reverse, bool forceBlend, bool blendIfRunning);
  // Loads `motion` as the blend motion at startFrame / 60 s; doTransition untouched.
  void SetBlendMotion(unsigned int motion, unsigned int startFrame, unsigned int reverse);
  // -1.0: the last frame (the motion's length less one frame).
  void setCurrentFrame(float t);
  void setBlendFrame(float t) { blendCurrentFrame = t; }
  // The engine's three lights and ambient colour for this model: blinking
  // when `flash` (and the race not paused), else the world type's set.
  void setupLights(unsigned int flash);

  // False when the model's geometry or a motion it was given is missing or damaged.
  bool valid() const { return geometryOk_ && motionOk_; }

  // Samples the current motion at currentFrame into angleArray (mirrored when
  // doMirror), and the blend motion at blendCurrentFrame into blendAngleArray
  // (mirrored when blendMirror). Nothing without a valid motion.
  void sampleCurrent();
  void sampleBlend();
  // bonePalette from angleArray, rooted at worldTransform.
  void buildPalette();
  // The local-to-world matrix of `object`: the fixed pre-rotation (pi/2, 0, pi)
  // about X, Y, Z first, then the object's orientation, at `position`.
  static void modelMatrix(const CModelObject& object, const _vector3d& position, _matrix4* out);
  // The motion block at `index` of worldFile when it passes ovAnimValidate on
  // this skeleton; else null (one console line per race).
  _animation* motionBlock(int index);

  int32_t numBones = 0;
  _angle_array* angleArray = nullptr;  // owned
  _animation* anim = nullptr;          // in the master file
  _skeleton skel{0, nullptr};          // bone array owned
  float currentFrame = 0.0f;
  _matrix4* bonePalette = nullptr;  // owned
  uint32_t reverse = 0;
  uint32_t direction = 0;
  uint32_t currentMotion = 0;
  uint32_t doTransition = 0;
  uint32_t doMirror = 0;
  float motionFrames = 0.0f;
  _angle_array* blendAngleArray = nullptr;  // owned
  _animation* blendAnim = nullptr;          // in the master file
  float blendCurrentFrame = 0.0f;
  int32_t blendMirror = 0;
  uint32_t blendMotion = 0;
  uint32_t blendReverse = 0;
  float blendMotionFrames = 0.0f;
  _matrix4 worldTransform{};
  void* worldFile = nullptr;
  CFileManager* fileManager = nullptr;
  int32_t playerNumber = 0;
  uint8_t isCrashing = 0;
  float curLightLevel = 255.0f;
  int32_t curLightDir = 0;

  // The line about damaged racer models or motions is printed once per race;
  // the race set-up clears this.
  static bool reportedBadData;

 protected:
  // The geometry block of level `lod` of this view's description, or null.
  void* geometryBlock(int lod) const;
  // Draws level LOD of the description with the palette: skeleton to the
  // engine, display mode, materials, geometry (texture cache off around it
  // when `cacheOff`).
  void drawSkinned(C3DView* view, bool cacheOff);
  void reportBadData(const char* what, int index);

  bool geometryOk_ = false;
  bool motionOk_ = false;
};
