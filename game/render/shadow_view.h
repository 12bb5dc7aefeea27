// Shadows of the racers.
//
// CShadowMotionView renders a racer's animated bike and rider, flattened
// along the light onto the ground plane, into a small off-screen texture seen
// from straight above (256 texels a side for a bike at full detail, 128 at
// level 1, none farther), then draws the terrain triangles under the racer
// again with that texture on them, fading out with the camera's distance (no
// shadow past 87.5 % of the fade depth). A rider thrown off the bike gets a
// texture and patch of his own, drawn before the bike's. A terrain patch
// needing more than kShadowPatchCapacity vertices, or more of the primitive
// buffer than shadows may take (see kShadowPrimReserveShare), is not drawn
// (no texture is asked for).
//
// Rendering to the texture sets the display size to the texture's; the size
// the display had before is restored exactly afterwards, so a two-player race
// keeps its 640 x 224 bands' drawing offsets.
//
// CShadowView is the plain technique: a model's shadow geometry squashed
// onto the ground under it.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/frame/view.h"
#include "game/model/bounding_box.h"
#include "game/model/game_math.h"
#include "game/render/view_3d.h"

class CMotionView;
class CModelObject;
struct ov_texture_handle;

// Vertices of the shared terrain patch buffer (83 whole cells of six).
inline constexpr int kShadowPatchCapacity = 500;
// A patch of c cells takes 2c triangles of the primitive buffer (up to ~40 KB
// for a full one), after a render environment and the view's matrices (this
// overhead). Shadows never take the last 1/kShadowPrimReserveShare of the
// buffer: what is drawn after them (particles, the heads-up display) keeps its
// room, and a shadow whose patch would cut into it is not drawn at all.
inline constexpr int kShadowPrimOverheadBytes = 1024;
inline constexpr int kShadowPrimReserveShare = 4;

class CShadowView : public C3DViewObject {
 public:
  CShadowView(int objectId, int descriptionId) : C3DViewObject(objectId, descriptionId) {}
  ~CShadowView() override = default;
  // The shadow geometry squashed onto the ground under the object.
  void render(C3DView* view) override;
};

class CShadowMotionView : public CShadowView {
 public:
  // `racer` is not used.
  CShadowMotionView(int bikeObjectId, int bikeDescriptionId, CMotionView* bikeView, int riderObjectId,
                    int riderDescriptionId, CMotionView* riderView, int racer);
  ~CShadowMotionView() override = default;
  CShadowMotionView(const CShadowMotionView&) = delete;
  CShadowMotionView& operator=(const CShadowMotionView&) = delete;

  void render(C3DView* view) override;
  // Normalised and appended: one shadow is drawn per light.
  void addLightSource(qmVector3d direction);
  void renderShadow(C3DView* view, const qmVector3d& light);

  // The model matrix of a shadow: `object` turned (a bike not crashing by
  // its pitch, roll and heading; the rider or a crashing bike by its
  // orientation), lifted to its height above the ground, flattened along the
  // light onto the ground plane and placed at the ground height under it.
  void createModelMatrix(CModelObject& object, bool bike, const qmVector3d& light, _matrix4* out) const;
  // The box of `geometry`'s eight corners (their z halved) under M.
  static void transformBBox(const void* geometry, const _matrix4& m, CBoundingBox& box);
  // The view's camera straight above the centre of `gridBox`, far enough for the box to fill the texture across.
  void setupCamera(_ov_view* view, const CBoundingBox& gridBox) const;
  // The alpha of a shadow at camera depth `depth`: 80 near, 0 at the fade depth.
  int32_t shadowAlpha(uint32_t depth) const;

  CBoundingBox bikeBox, riderBox, riderBikeBox;
  CBoundingBox bikeGridBox, riderGridBox, riderBikeGridBox;
  CMotionView* _model1View;  // the bike's view, not owned
  CMotionView* _model2View;  // the rider's view, not owned
  int32_t _model2Id;
  int32_t _desc2Id;
  float _shadowFadeDist;
  std::vector<qmVector3d> _lightSources;

  // What the last render drew, patch by patch (the rider's first when
  // thrown off): texture side, cells across and down, alpha (0 when the
  // patch was not drawn). Cleared at each render.
  struct Drawn {
    uint32_t textureSize;
    int32_t columns, rows;
    int32_t alpha;
  };
  std::vector<Drawn> drawn;

  // The light the race gives every shadow: (0, 0, 1) turned about Z, Y and X (normalised).
  static qmVector3d raceLightDirection();

  static qmVector3d vertList[kShadowPatchCapacity];
  static _matrix4 preRotateMat;  // turned by pi about Z (set by the constructor)
  static _matrix4 crashPreRotateMat;

  // Whether a patch of `cells` cells fits in the primitive buffer being built
  // and leaves the share kept for what is drawn after the shadows.
  static bool primitivesFit(int cells);

 private:
  // One model set's texture over its patch; false when nothing was drawn.
  void shadowOver(C3DView* view, CBoundingBox& modelBox, CBoundingBox& gridBox, const void* const* shadowGeometry,
                  CMotionView* const* views, int count, const _matrix4& m);
  ov_texture_handle* createShadowTexture(const void* const* geometry, CMotionView* const* views, const _matrix4& m,
                                         const CBoundingBox& gridBox, int count);
  void applyTexture(C3DView* view, int columns, int rows, const ov_texture_handle* texture, Drawn& record);

  _ov_view textureView_{};
};
