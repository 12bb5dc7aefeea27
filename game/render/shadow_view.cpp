/*
 * Draws the ground shadows of racers and of plain models. The plain path squashes a model's shadow
 * geometry with one matrix and draws it directly. The racer path runs once per stored light: it
 * builds flattened model matrices, bounds the flattened models, fetches the terrain cells under
 * those bounds, renders the shadow meshes into a texture and lays that texture over the same
 * cells. The fetched cells sit in one static vertex buffer, so each patch has to be finished
 * before the next one is fetched. World y decreases upwards throughout, so subtracting from y
 * raises a point.
 */
#include "game/render/shadow_view.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "engine/base/quaternion.h"
#include "engine/base/vector_matrix.h"
#include "engine/frame/display_env.h"
#include "engine/frame/draw_env.h"
#include "engine/frame/engine_state.h"
#include "engine/frame/prim.h"
#include "engine/frame/render_context.h"
#include "engine/frame/texture_memory.h"
#include "engine/frame/view.h"
#include "engine/geometry/geo_block.h"
#include "engine/geometry/geo_draw.h"
#include "engine/geometry/light.h"
#include "engine/geometry/view_matrices.h"
#include "game/bike/phys_bike.h"
#include "game/model/geometry.h"
#include "game/model/model.h"
#include "game/model/resource_storage.h"
#include "game/records/game_options.h"
#include "game/records/race_state.h"
#include "game/render/motion_view.h"
#include "game/world/world_model.h"

// Scratch space shared by all instances: shadowOver refills it for each patch and applyTexture
// reads it back, six vertices per cell. Nothing in it may be relied on after the next patch is
// fetched.
qmVector3d CShadowMotionView::vertList[kShadowPatchCapacity];

namespace {

constexpr float kDegrees = 0.0174532924f;
constexpr float kToDegrees = 57.2957764f;
constexpr float kPi = 3.14159274f;
constexpr int kPerformanceWorst = 4;
// How far a shadow is drawn above the terrain it lies on.
constexpr float kPatchLift = 3.0f;
constexpr int32_t kFullAlpha = 80;
// A shadow weaker than this is skipped altogether. With 80 as full alpha, that happens once the
// depth passes 7/8 of the fade distance, since 80 - 80 * 0.875 = 10.
constexpr int32_t kFaintestAlpha = 10;

// Without game options this gives 0, so the shadow option tests as off and both render paths
// return early.
int32_t raceOptionBits() { return CQmGame::gameOptions != nullptr ? CQmGame::gameOptions->gameOptions : 0; }

// Looked up afresh on every call, so no pointer is kept across a change of model. The result is
// null when there is no model or when the object under worldId is not a CWorldModel; callers must
// test for it.
CWorldModel* worldModel() {
  CModel* model = CModel::modelPtr;
  return model != nullptr ? dynamic_cast<CWorldModel*>(model->getObject(model->worldId)) : nullptr;
}

// Falls back to height 0 when there is no world. The normal is needed only to make the call and is
// dropped.
float groundHeight(float x, float z) {
  CWorldModel* world = worldModel();
  float h = 0.0f;
  qmVector3d normal(0.0f, -1.0f, 0.0f);
  if (world != nullptr) world->getHeightAndNormalAt(x, z, h, normal);
  return h;
}

// The first geometry of `list` (the level the shadow uses), or null.
const void* firstGeometry(const std::vector<int32_t>& list) {
  if (list.empty() || geometryResource == nullptr) return nullptr;
  CGeometry* g = geometryResource->get(list[0]);
  return g != nullptr ? g->geo : nullptr;
}

}  // namespace

// Only rotations act on the unit z axis, so the result has unit length without being normalised
// here.
qmVector3d CShadowMotionView::raceLightDirection() {
  _matrix4 m;
  M4_Identity(&m);
  M4_RotateZOn(&m, -0.22446163f);
  M4_RotateYOn(&m, 0.451284766f);
  M4_RotateXOn(&m, -0.558269024f);
  _vector3d z = {0.0f, 0.0f, 1.0f};
  _vector3d out;
  _matrix4 rotation = m;
  M4_ClearTranslations(&rotation);
  M4_TransformVerts(&rotation, &out, &z, 1);
  return qmVector3d(out.x, out.y, out.z);
}

namespace {}  // namespace

// Both matrices are all zero until the first CShadowMotionView is constructed. Each constructor
// writes the same values again, so building a second racer's shadow does not disturb the first.
_matrix4 CShadowMotionView::preRotateMat{};
_matrix4 CShadowMotionView::crashPreRotateMat{};

void CShadowView::render(C3DView* view) {
  if (view == nullptr || CModel::modelPtr == nullptr || (raceOptionBits() & kDrawShadowsOption) == 0) return;
  CModelObject* object = CModel::modelPtr->getObject(modelObjectId);
  CObjectDescription* d = descriptionResource != nullptr ? descriptionResource->get(descriptionId) : nullptr;
  if (object == nullptr || d == nullptr || LOD < 0) return;
  const auto level = static_cast<std::size_t>(LOD);
  // The level has to exist in both lists. The visible geometry is only checked for presence; what
  // gets drawn is the shadow geometry of the same level.
  if (level >= d->geometryIdList.size() || level >= d->shadowGeometryIdList.size() || geometryResource == nullptr)
    return;
  CGeometry* shape = geometryResource->get(d->geometryIdList[level]);
  CGeometry* shadow = geometryResource->get(d->shadowGeometryIdList[level]);
  if (shape == nullptr || shadow == nullptr || shape->geo == nullptr || shadow->geo == nullptr) return;
  const qmVector3d light = CShadowMotionView::raceLightDirection();
  // The flattening below divides by light.y, so a level light casts no shadow here.
  if (light.y == 0.0f) return;
  float ax = 0.0f, ay = 0.0f;
  const _vector3d l = {light.x, light.y, light.z};
  V3_ZToVecRot(&l, &ax, &ay);
  const float h = groundHeight(object->position.x, object->position.z);
  // Negative while the object is above the ground. Lifting by this offset rather than by the world
  // height puts the ground at y = 0, which is the plane the flattening collapses onto.
  const float a = object->position.y - h;
  _matrix4 m;
  Q_SetupMatrix(&object->qOrientation, &m);
  const _vector3d lift = {0.0f, a, 0.0f};
  M4_TranslateBy(&m, &lift);
  _matrix4 flat;
  M4_Identity(&flat);
  flat.M[1][1] = 0.0f;
  // The y row turns height into a sideways slide in x and z, scaled by the cosine of the light's x
  // angle. The y scale is already zero, so every point ends on one plane.
  flat.M[1][0] = -std::cos(-ax) * light.x / light.y;
  flat.M[1][2] = -std::cos(-ax) * light.z / light.y;
  M4_PreMultOn(&m, &flat);
  // Placed last, because the flattening would otherwise wipe out the ground height too. The 20
  // units subtracted hold the flat shape above the terrain, so uneven ground is less likely to
  // hide it.
  const _vector3d at = {object->position.x, h - 20.0f, object->position.z};
  M4_TranslateBy(&m, &at);
  ovDisplaySetMode(0x1000000);
  ovEngineSetLocalToWorld(&m);
  ovDisplayActivateView(&view->_view3d);
  ovEngineDrawGeometry(shadow->geo);
}

CShadowMotionView::CShadowMotionView(int bikeObjectId, int bikeDescriptionId, CMotionView* bikeView, int riderObjectId,
                                     int riderDescriptionId, CMotionView* riderView, int)
    : CShadowView(bikeObjectId, bikeDescriptionId),
      _model1View(bikeView),
      _model2View(riderView),
      _model2Id(riderObjectId),
      _desc2Id(riderDescriptionId),
      _shadowFadeDist(static_cast<float>(C3DViewObject::getObjectLod1DepthSquared())) {
  // Built here rather than with the statics: rotations read the engine's sine table.
  M4_Identity(&preRotateMat);
  M4_RotateZOn(&preRotateMat, kPi);
  // Used for whatever is posed by its quaternion: a rider off the bike, or a crashing bike. It
  // needs the extra quarter turn about X that the upright bike's matrix does without.
  M4_Identity(&crashPreRotateMat);
  M4_RotateXOn(&crashPreRotateMat, kPi / 2.0f);
  M4_RotateZOn(&crashPreRotateMat, kPi);
}

// The direction is taken by value, so normalising leaves the caller's vector alone. Adding the
// same light twice draws its shadow twice, and with no light added render draws nothing.
void CShadowMotionView::addLightSource(qmVector3d direction) {
  qmMath::qmMathVectorNormalize(&direction);
  _lightSources.push_back(direction);
}

void CShadowMotionView::render(C3DView* view) {
  // Cleared before any early return in renderShadow, so the list is empty after a picture in which
  // shadows were skipped.
  drawn.clear();
  for (const qmVector3d& light : _lightSources) renderShadow(view, light);
}

int32_t CShadowMotionView::shadowAlpha(uint32_t depth) const {
  // Written as a negated comparison so that zero, negative and NaN distances all leave before the
  // division.
  if (!(_shadowFadeDist > 0.0f)) return 0;
  // Clamping the depth keeps the alpha from going negative. With a fade distance of 1000, depth
  // 250 gives 80 - 20 = 60, depth 900 gives 8, and anything from 1000 on gives 0.
  const float k = std::min(static_cast<float>(depth), _shadowFadeDist);
  return static_cast<int32_t>(static_cast<float>(kFullAlpha) - static_cast<float>(kFullAlpha) * k / _shadowFadeDist);
}

void CShadowMotionView::createModelMatrix(CModelObject& object, bool bike, const qmVector3d& light,
                                          _matrix4* out) const {
  qmVector3d p = object.position;
  const float h = groundHeight(p.x, p.z);
  const float a = p.y - h;
  p.y = h;
  _matrix4 m;
  // A bike flag on an object that is not a PhysBike leaves this null, and the object is then posed
  // by its orientation like a rider.
  auto* physBike = bike ? dynamic_cast<PhysBike*>(&object) : nullptr;
  if (physBike != nullptr && physBike->crashing == 0) {
    M4_Identity(&m);
    M4_RotateXOn(&m, -physBike->bikeRelativePitch * kDegrees);
    M4_RotateZOn(&m, -physBike->bikeRoll * kDegrees);
    // Heading comes from the forward direction's x and z alone, so pitch does not affect it:
    // forward along +z gives 0 degrees, along +x gives 90. It passes through degrees and is turned
    // back to radians on the next line.
    const float heading = std::atan2(physBike->forwardDir.x, physBike->forwardDir.z) * kToDegrees;
    M4_RotateYOn(&m, heading * kDegrees);
    M4_Mult(&m, &m, &preRotateMat);  // the pre-rotation first
  } else {
    _matrix4 q;
    Q_SetupMatrix(&object.qOrientation, &q);
    M4_Mult(&m, &q, &crashPreRotateMat);
  }
  const _vector3d lift = {0.0f, a, 0.0f};
  M4_TranslateBy(&m, &lift);
  // Flatten along the light: y goes, moving x and z away from the light by 0.4 of it.
  _matrix4 flat;
  M4_Identity(&flat);
  flat.M[1][1] = 0.0f;
  // With a level light the slide factors stay 0 and the model is flattened straight down, which
  // avoids a division by zero.
  if (light.y != 0.0f) {
    // For example, a point 100 units up has y = -100; with light.x / light.y = 0.5 the factor is
    // -0.2, and the point lands 20 units towards +x.
    flat.M[1][0] = -0.4f * light.x / light.y;
    flat.M[1][2] = -0.4f * light.z / light.y;
  }
  M4_PreMultOn(&m, &flat);
  const _vector3d at = {p.x, p.y, p.z};
  // The ground height goes in after the flattening, which would have zeroed it. Every transformed
  // point therefore has y equal to the height under the object's position.
  M4_TranslateBy(&m, &at);
  *out = m;
}

void CShadowMotionView::transformBBox(const void* geometry, const _matrix4& m, CBoundingBox& box) {
  const _BBOX* b = ovEngineGetGeoBoundingBox(geometry);
  _vector3d corners[8];
  // Copied to a local array because the corners are transformed in place; the geometry's own box
  // must stay untouched.
  for (int i = 0; i < 8; ++i) corners[i] = {b->corner[i][0], b->corner[i][1], b->corner[i][2] * 0.5f};
  M4_TransformVerts(&m, corners, corners, 8);
  // All eight corners are needed, since after rotation any of them may be an extreme. Under a
  // flattening matrix the resulting box has no height.
  _vector3d lo = corners[0], hi = corners[0];
  for (const _vector3d& c : corners) {
    lo = {std::min(lo.x, c.x), std::min(lo.y, c.y), std::min(lo.z, c.z)};
    hi = {std::max(hi.x, c.x), std::max(hi.y, c.y), std::max(hi.z, c.z)};
  }
  box.setBoundingBox(lo.x, lo.y, lo.z, hi.x, hi.y, hi.z);
}

void CShadowMotionView::setupCamera(_ov_view* view, const CBoundingBox& gridBox) const {
  const float cx = (gridBox.minX + gridBox.maxX) / 2.0f, cz = (gridBox.minZ + gridBox.maxZ) / 2.0f;
  const _vector3d g = {cx, groundHeight(cx, cz), cz};
  // Half the texture's side over the view plane distance: 128 / 2048 = 0.0625 for 256 texels, 64 /
  // 2048 = 0.03125 for 128. It must change together with the size chosen in createShadowTexture.
  const float s = _model1View->LOD == 0 ? 0.0625f : 0.03125f;
  view->ovViewPlaneDist = 2048.0f;
  // Distance at which half the box's x width fills half the texture. A box 320 wide at the larger
  // size gives 160 / 0.0625 = 2560 units. The width must not be zero, or the view direction below
  // has no length to normalise.
  const float d = ((gridBox.maxX - gridBox.minX) / 2.0f) / s;
  const _vector3d eye = {g.x, g.y - d, g.z};
  _vector3d f;
  V3_Sub(&f, &g, &eye);
  qmMath::qmMathVectorNormalize(&f);
  // The view looks along the y axis, so y cannot serve as the reference for the camera's axes.
  // Using -z instead puts +x to the right in the texture and -z at its top.
  const _vector3d back = {0.0f, 0.0f, -1.0f};
  _vector3d r, u;
  V3_Cross(&r, &back, &f);
  qmMath::qmMathVectorNormalize(&r);
  V3_Cross(&u, &f, &r);
  qmMath::qmMathVectorNormalize(&u);
  _matrix4 camera;
  M4_Identity(&camera);
  M4_SetRows(&camera, &r, &u, &f);
  const _vector3d t = {-V3_Dot(&eye, &r), -V3_Dot(&eye, &u), -V3_Dot(&eye, &f)};
  M4_SetTranslation(&camera, &t);
  ovDisplaySetCameraMatrix(view, &camera);
}

ov_texture_handle* CShadowMotionView::createShadowTexture(const void* const* geometry, CMotionView* const* views,
                                                          const _matrix4& m, const CBoundingBox& gridBox, int count) {
  // Uses the bike view's level even when only the rider is drawn, as setupCamera does, so scale
  // and size agree.
  const uint32_t n = _model1View->LOD == 0 ? 256 : 128;
  // The view is built at the texture's size; the display size it had comes back exactly.
  const uint32_t xres = ovDisplayGetXRes(), yres = ovDisplayGetYRes();
  ovDisplayInit(n, n);
  ovDisplayCreateView3D(&textureView_, 0, 0, static_cast<uint16_t>(n), static_cast<uint16_t>(n), 0x11, 1.0f, 65535.0f);
  ovDisplayInit(xres, yres);
  setupCamera(&textureView_, gridBox);
  ov_texture_handle* texture = ovTextureCreateRenderBuffer(n, n, 0x20, 0);
  // Leaves before the render target or the lights are touched; the caller restores the view and
  // frame buffer in either case.
  if (texture == nullptr) return nullptr;
  ovSwitchToRenderBuffer(texture, 0, 0);
  ovDisplayClearFrameBuffer(&textureView_, 0);
  ovDisplaySetMode(0x1000200);
  ovDisplayActivateView(&textureView_);
  // The shadow meshes are lit models: with every light black they come out
  // black (full alpha) on the cleared, transparent texture. The lights as
  // they were come back after.
  const _ov_light_vector saved[4] = {color0, color1, color2, ambient};
  const float black[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  for (int i = 0; i < 3; ++i) ovLightSetColor(i, black);
  ovLightSetAmbient(black);
  ovLightCreateLightColorMatrix();
  for (int i = 0; i < count; ++i) {
    CMotionView* v = views[i];
    // A view without a posed skeleton is left out while the other one is still drawn.
    if (v->bonePalette == nullptr) continue;
    // Each mesh needs its own bone palette, though bike and rider share one model matrix when
    // drawn together.
    ovEngineSetBoneArray(v->bonePalette, &v->skel);
    ovEngineSetLocalToWorld(&m);
    ovEngineDrawGeometry(const_cast<void*>(geometry[i]));
  }
  for (int i = 0; i < 3; ++i) ovLightSetColor(i, &saved[i].x);
  ovLightSetAmbient(&saved[3].x);
  ovLightCreateLightColorMatrix();
  // The texture is still the render target here; shadowOver switches back to the frame buffer.
  return texture;
}

void CShadowMotionView::applyTexture(C3DView* view, int columns, int rows, const ov_texture_handle* texture,
                                     Drawn& record) {
  ovRenderContextEnable(kOvRenderAlpha | kOvRenderTexture);
  ovDisplaySetActiveTexture(texture);
  CModelObject* bike = CModel::modelPtr->getObject(modelObjectId);
  // If no depth is written, this value clamps to the fade distance and the alpha comes out as 0,
  // so nothing is drawn.
  uint32_t depth = UINT32_MAX;  // without a camera: the farthest
  cameraDepthOf(view, bike, depth);
  const int32_t alpha = shadowAlpha(depth);
  // Leaves before any triangle is queued, and the record keeps alpha 0 to show that the patch was
  // not drawn.
  if (alpha < kFaintestAlpha) return;
  record.alpha = alpha;
  _matrix4 identity;
  // The terrain vertices are already in world space, so the shadow's model matrix must not be
  // applied to them.
  M4_Identity(&identity);
  ovEngineSetLocalToWorld(&identity);
  ovDisplayActivateView(&view->_view3d);
  auto vertex = [&](const qmVector3d& p, float u, float v) {
    _ov_vertex out{};
    out.x = p.x;
    out.y = p.y - kPatchLift;
    out.z = p.z;
    out.w = 1.0f;
    out.s = u;
    out.t = v;
    out.q = 1.0f;
    out.r = out.g = out.b = 128;
    out.a = static_cast<uint32_t>(alpha);
    return out;
  };
  const float c = static_cast<float>(columns), r = static_cast<float>(rows);
  for (int j = 0; j < rows; ++j) {
    for (int i = 0; i < columns; ++i) {
      const int k = i + j * columns;
      const float u0 = static_cast<float>(i) / c, u1 = static_cast<float>(i + 1) / c;
      // v falls as the row number grows, to match the texture camera. With 4 rows, row 1 spans v
      // from 0.75 to 0.5.
      const float v0 = 1.0f - static_cast<float>(j) / r, v1 = 1.0f - static_cast<float>(j + 1) / r;
      const qmVector3d* p = &vertList[6 * k];
      // The texture coordinates rely on the order of a cell's six vertices: the first triangle
      // holds three corners, and the second repeats two of them before adding the opposite corner.
      // A different order from getAreaTris would shear the shadow inside each cell.
      const _ov_triangle first{vertex(p[0], u0, v0), vertex(p[1], u0, v1), vertex(p[2], u1, v0)};
      const _ov_triangle second{vertex(p[3], u0, v1), vertex(p[4], u1, v0), vertex(p[5], u1, v1)};
      ovPrimDrawTri(&first);
      ovPrimDrawTri(&second);
    }
  }
  ovPrimSendBuffers();
}

bool CShadowMotionView::primitivesFit(int cells) {
  const _ov_prim_header* h = ovPrimBuild;
  if (h == nullptr || h->bufStart == nullptr || h->ptr == nullptr || cells <= 0) return false;
  const std::ptrdiff_t size = h->bufEnd - h->bufAlloc;
  const std::ptrdiff_t left = h->bufEnd - h->ptr;
  const std::ptrdiff_t patch = static_cast<std::ptrdiff_t>(cells) * 2 * kOvPrimTriBytes + kShadowPrimOverheadBytes;
  // The reserve is measured against the whole buffer, not what is left. In a 100000-byte buffer
  // 25000 must remain: a patch of 30000 is refused with 50000 left and accepted with 60000.
  return left - patch >= size / kShadowPrimReserveShare;
}

void CShadowMotionView::shadowOver(C3DView* view, CBoundingBox& modelBox, CBoundingBox& gridBox,
                                   const void* const* shadowGeometry, CMotionView* const* views, int count,
                                   const _matrix4& m) {
  Drawn record{0, 0, 0, 0};
  CWorldModel* world = worldModel();
  int columns = 0, rows = 0;
  // Fills vertList and the cell counts in one call. Without a world the count is 0 and the patch
  // is recorded as not drawn.
  const int cells = world != nullptr ? world->getAreaTris(&modelBox, vertList, kShadowPatchCapacity, columns, rows) : 0;
  if (cells <= 0 || columns <= 0 || rows <= 0) {
    drawn.push_back(record);  // no ground under it, or a patch too large for the buffer: no shadow
    return;
  }
  if (!primitivesFit(cells)) {
    drawn.push_back(record);  // the primitive buffer keeps its room for what is drawn after the shadows
    return;
  }
  const qmVector3d& first = vertList[0];
  // The first and last vertices are taken as opposite corners of the whole grid, which is wider
  // than the model's box. The texture has to cover the grid, because applyTexture stretches it
  // over all the cells. Their heights are left at 0, as setupCamera reads only x and z.
  const qmVector3d& last = vertList[6 * cells - 1];
  gridBox.setBoundingBox(first.x, 0.0f, first.z, last.x, 0.0f, last.z);
  ov_texture_handle* texture = createShadowTexture(shadowGeometry, views, m, gridBox, count);
  // Done even when no texture was made, so that drawing always goes on in the player's view and
  // the frame buffer.
  ovDisplayActivateView(&view->_view3d);
  ovSwitchToFrameBuffer();
  record.columns = columns;
  record.rows = rows;
  if (texture != nullptr) {
    record.textureSize = texture->width;
    applyTexture(view, columns, rows, texture, record);
  }
  drawn.push_back(record);
}

void CShadowMotionView::renderShadow(C3DView* view, const qmVector3d& light) {
  if (view == nullptr || CModel::modelPtr == nullptr || (raceOptionBits() & kDrawShadowsOption) == 0) return;
  if (_model1View == nullptr || _model2View == nullptr) return;
  const int32_t lod = _model1View->LOD;
  // Level 1 is given up as well when performance is at its worst, which leaves shadows only for
  // bikes at level 0.
  if (lod == -1 || lod >= 2 || (lod == 1 && CQmGame::performance == kPerformanceWorst)) return;
  auto* bike = dynamic_cast<PhysBike*>(CModel::modelPtr->getObject(modelObjectId));
  CModelObject* rider = CModel::modelPtr->getObject(_model2Id);
  CObjectDescription* bikeDesc = descriptionResource != nullptr ? descriptionResource->get(descriptionId) : nullptr;
  CObjectDescription* riderDesc = descriptionResource != nullptr ? descriptionResource->get(_desc2Id) : nullptr;
  if (bike == nullptr || rider == nullptr || bikeDesc == nullptr || riderDesc == nullptr) return;
  // This object's own level, which stays at 0.
  const void* bikeGeometry = firstGeometry(bikeDesc->geometryIdList);
  const void* bikeShadow = firstGeometry(bikeDesc->shadowGeometryIdList);
  const void* riderGeometry = firstGeometry(riderDesc->geometryIdList);
  const void* riderShadow = firstGeometry(riderDesc->shadowGeometryIdList);
  // The full geometry supplies the bounding box and the shadow geometry is what gets drawn, so
  // both are needed for bike and rider.
  if (bikeGeometry == nullptr || bikeShadow == nullptr || riderGeometry == nullptr || riderShadow == nullptr) return;
  if (!_model1View->valid() || !_model2View->valid()) return;

  _matrix4 mb;
  createModelMatrix(*bike, true, light, &mb);
  if (bike->crashing != 0) {
    // The rider is off the bike: his shadow, then the bike's.
    _matrix4 mr;
    // Once thrown off, the rider has a position and ground height of his own, so he cannot share
    // the bike's matrix.
    createModelMatrix(*rider, false, light, &mr);
    transformBBox(riderGeometry, mr, riderBox);
    CMotionView* riderViews[1] = {_model2View};
    const void* riderShadows[1] = {riderShadow};
    shadowOver(view, riderBox, riderGridBox, riderShadows, riderViews, 1, mr);
    transformBBox(bikeGeometry, mb, bikeBox);
    CMotionView* bikeViews[1] = {_model1View};
    const void* bikeShadows[1] = {bikeShadow};
    shadowOver(view, bikeBox, bikeGridBox, bikeShadows, bikeViews, 1, mb);
    return;
  }
  transformBBox(bikeGeometry, mb, bikeBox);
  // While riding, the rider's box is placed with the bike's matrix, the same one his mesh is drawn
  // with below.
  transformBBox(riderGeometry, mb, riderBox);
  riderBikeBox.setBoundingBox(bikeBox.minX, bikeBox.minY, bikeBox.minZ, bikeBox.maxX, bikeBox.maxY, bikeBox.maxZ);
  riderBikeBox.expand(&riderBox);
  CMotionView* views[2] = {_model1View, _model2View};
  const void* shadows[2] = {bikeShadow, riderShadow};
  // Both meshes go into one texture over one patch, so the alpha is applied once and the shadow is
  // no darker where rider and bike overlap.
  shadowOver(view, riderBikeBox, riderBikeGridBox, shadows, views, 2, mb);
}
