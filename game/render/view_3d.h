// The players' 3D views and the view objects they draw. A C3DView is one
// horizontal band of the screen (the whole screen, or half of it in split
// screen) with a perspective view and two 2D views (in front of and behind
// the scene); each picture the race updates and renders it, which walks its
// view objects in insertion order. One recycle bin, shared by every 3D view,
// owns the view objects: the first 3D view destroyed releases them all.
//
// A view object removed while the views walk (its model object is gone)
// leaves an empty entry, which the view drops after its update walk; when
// the first 3D view destroyed frees every view object, the views still alive
// are left with empty lists.
//
// C3DViewObject is the view-side companion of one model object: by default
// it draws its description's geometry at the current level of detail, at the
// model object's position and orientation, and it offers the level-of-detail,
// depth and frustum selection its subclasses run before they draw.
// CViewObjectClip selects its level with thresholds of its own.
//
// With draw tags on (engine/frame/draw_tag.h) the render walk names each view
// object's drawing 1 + list index + 0x1000 x viewNum, and 0 after it.
#pragma once

#include <cstdint>

#include "engine/frame/view.h"
#include "game/model/view.h"

class C3DView;
class CBoundingBox;
class CGeometry;
class CModelObject;
class CObjectDescription;

enum ClipFlags : int32_t { CLIP_NONE = 0, CLIP_TRICULL = 1, CLIP_OFFSCREEN = 2 };
enum ClipType : int32_t { CLIP_TYPE_NONE = 0, CLIP_TYPE_TRICLIP = 1, CLIP_TYPE_OBJECTCULL = 2 };

class C3DViewObject : public CViewObject<C3DView> {
 public:
  C3DViewObject();
  C3DViewObject(int modelObject, int description);
  ~C3DViewObject() override = default;
  void render(C3DView* view) override;
  // Removes this view object from the view when its model object is gone (-1).
  void update(C3DView* view, float dt) override;
  void modelObjectRemoved(C3DView* view) override;
  virtual void calculateLodDepthClip(C3DView* view, CModelObject* object);
  virtual void calculateLodDepth(C3DView* view, CModelObject* object);
  static uint32_t getObjectLod1DepthSquared() { return objectLod1DepthSquared; }
  // The squared distance from the view's camera object to `object` in hundreds of units, truncated
  // (the largest value when too large); false without a camera or object.
  static bool cameraDepthOf(C3DView* view, CModelObject* object, uint32_t& depth);
  // The frustum test of an engine box: wholly outside gives LOD -1 (CLIP_OFFSCREEN, depth past the
  // far clip), partly CLIP_TRICULL, inside CLIP_NONE; without a box nothing changes.
  void frustumTest(CBoundingBox* bounds);

  int32_t LOD = 0;
  uint32_t depth = 0;  // squared camera distance in hundreds of world units
  ClipFlags drawWithClipping = CLIP_NONE;
  ClipType clipType = CLIP_TYPE_OBJECTCULL;

  static uint32_t objectLod1DepthSquared, objectLod2DepthSquared, objectFarClipDepthSquared;

  // The default drawing in two steps, for subclasses that choose the level or
  // draw the geometry their own way. First: the model object and description
  // (false when either is missing), the default pixel test (alpha above 100,
  // depth greater or equal) and the object's placement as local-to-world.
  bool placeForDrawing(C3DView* view, CModelObject*& object, CObjectDescription*& description);
  // Then: the display mode by clip type and the geometry of the current level
  // (null when there is none), with the view made active.
  CGeometry* geometryForLevel(C3DView* view, CObjectDescription* description);

  // The race's world set-up: the three object and the three terrain thresholds for a
  // track type (0-3; another counts as 0), the level-2 distances x 0.8 and the far ones x 0.6 in split screen.
  static void setDrawingThresholds(int32_t trackType, bool splitScreen);
};

class CViewObjectClip : public C3DViewObject {
 public:
  CViewObjectClip(int modelObject, int description) : C3DViewObject(modelObject, description) {}
  ~CViewObjectClip() override = default;
  // The default drawing, its level chosen by calculateLodDepth first.
  void render(C3DView* view) override;
  void calculateLodDepthClip(C3DView* view, CModelObject* object) override;
  // As the base, against the three override thresholds.
  void calculateLodDepth(C3DView* view, CModelObject* object) override;

  // Set by whoever creates the object, before its first render.
  uint32_t overrideObjectLod1DepthSquared = 0;
  uint32_t overrideObjectLod2DepthSquared = 0;
  uint32_t overrideObjectFarClipDepthSquared = 0;

 private:
};

// The draw tag of view object `index` in band `viewNum`.
constexpr uint32_t viewObjectDrawTag(uint32_t viewNum, uint32_t index) { return 1 + index + 0x1000 * viewNum; }

class C3DView : public CView<C3DView> {
 public:
  // Band `viewNum` of `numViews` (1 or 2).
  C3DView(uint32_t viewNum, uint32_t numViews);
  ~C3DView() override;  // prints "C3DView Destructor\n"; the first one destroyed frees every view object
  void setNearPlane(float distance);
  void setFarPlane(float distance);
  // Sets the camera up (the model object at _cameraID, when it is a camera), then draws every view object
  // (the draw tag of each set around it).
  void render() override;
  // The inherited walk; entries emptied by a removal during it are then dropped from the list.
  void update(float dt) override;
  CRecycleBin<C3DView>* getRecycleBin() override { return _recycleBin; }

  _ov_view _view3d{};
  _ov_view _view2d{};
  _ov_view _backView2d{};
  int32_t viewNum = 0;

  static CRecycleBin<C3DView>* _recycleBin;

 private:
  // The 3D views alive now, linked through themselves (no allocation).
  static C3DView* firstLive_;
  C3DView* prevLive_ = nullptr;
  C3DView* nextLive_ = nullptr;
};
