// Track decorations: the placed objects that are no model objects (trees,
// banners, fences, the gates), drawn per object type over the visible
// subtiles in instanced batches of up to 27, each object's level chosen by
// distance with a cross-fade between levels 0 and 1 for kinds 27 and 28, a
// hard switch at the level-2 distance and a fade-out over the last 8,100
// depth units before the far distance, darkened with distance.
//
// The visible tables are sized to the world (16 subtiles a tile, at most 16
// tiles), so every visible subtile is taken however the world is seen.
#include <cstring>

#include "engine/base/quaternion.h"
#include "engine/frame/draw_env.h"
#include "engine/frame/engine_state.h"
#include "engine/frame/view.h"
#include "engine/geometry/geo_draw.h"
#include "engine/geometry/view_matrices.h"
#include "game/model/geometry.h"
#include "game/model/model.h"
#include "game/model/model_object.h"
#include "game/model/resource_storage.h"
#include "game/records/race_state.h"
#include "game/render/decorations.h"
#include "game/render/subtile_view.h"
#include "game/render/world_view.h"
#include "game/world/subtile_model.h"
#include "game/world/world_file.h"
#include "game/world/world_model.h"

namespace {

constexpr int kMaxVisible = 16 * world_file::kMaxTiles;  // every subtile of the largest world
constexpr int kBatch = 27;

// Filled from index 0 by renderObjects and read by buildObjectList up to the count it is passed;
// entries past that count are left over from earlier pictures.
CSubtileModel* g_models[kMaxVisible];
CSubtileViewPS2* g_views[kMaxVisible];

// The batch being filled (the console keeps these in its scratchpad).
alignas(16) _matrix4 g_matrices[kBatch];
alignas(16) _RGBA_GEO g_colours[kBatch];

int32_t gameOptionBits() { return CQmGame::gameOptions != nullptr ? CQmGame::gameOptions->gameOptions : 0; }

}  // namespace

DecorationBatchObserver decorationBatchObserver = nullptr;

// Pass 0 draws the opaque copy and pass 1 the partly transparent one over it. With a = 6400 and l1
// = 10000, h is 1800: at d = 7300 pass 0 gives level 0 at 128 and pass 1 level 1 at 64; at d =
// 9100 pass 0 gives level 1 and pass 1 level 0 at 64.
bool decorationLevel(const DecorationThresholds& t, int pass, bool shared, float d, int* level, float* alpha) {
  const float h = (t.l1 - t.a) / 2.0f, e = d - t.a;
  // Falls from 128 at b to 0 at f; halfway, 4050 units past b, it gives 64.
  auto fade = [&] { return 128.0f - 128.0f * (d - t.b) / (t.f - t.b); };
  if (shared) {
    if (d > t.f) return false;
    *level = 2;
    *alpha = d <= t.b ? 128.0f : fade();
    return true;
  }
  if (d > t.f) return false;
  if (pass == 0) {
    *alpha = 128.0f;
    if (d < t.a) {
      *level = 0;
    } else if (d < t.l1) {
      *level = e <= h ? 0 : 1;
    } else if (d < t.l2) {
      *level = 1;
    } else if (d < t.b) {
      *level = 2;
    } else {
      // From b outwards pass 0 draws nothing; the fading level 2 belongs to pass 1.
      return false;
    }
    return true;
  }
  // For kinds without a cross-fade a equals l1, so this band is empty and the divisions by h, then
  // 0, are not reached.
  if (t.a < d && d < t.l1) {
    if (e > h) {
      *level = 0;
      *alpha = 128.0f - 128.0f * (e - h) / h;
      return true;
    }
    if (e < h) {
      *level = 1;
      *alpha = 128.0f * e / h;
      return true;
    }
    return false;
  }
  if (t.b <= d && d < t.f) {
    *level = 2;
    *alpha = fade();
    return true;
  }
  return false;
}

DecorationThresholds decorationThresholds(int objType) {
  DecorationThresholds t;
  t.l1 = static_cast<float>(C3DViewObject::objectLod1DepthSquared);
  t.l2 = static_cast<float>(C3DViewObject::objectLod2DepthSquared);
  t.f = static_cast<float>(C3DViewObject::objectFarClipDepthSquared);
  // Raised before b is derived from it, so the fade-out band moves outwards together with the far
  // distance.
  if ((gameOptionBits() & 0x01000000) != 0) t.f += 1000000.0f;
  t.a = objType == 27 || objType == 28 ? t.l1 - 3600.0f : t.l1;
  t.b = t.f - 8100.0f;
  return t;
}

// Gathers the visible subtiles once, then goes through all object types twice. Pass 1 starts only
// when pass 0 has finished every type, so the fading copies are drawn after the opaque ones they
// overlap.
void CSubtileViewPS2::renderObjects(CWorldView* worldView, std::vector<int>* visible, C3DView* view) {
  if (worldView == nullptr || visible == nullptr || view == nullptr || CModel::modelPtr == nullptr) return;
  int c = 0;
  for (int id : *visible) {
    // Ids outside the view list are skipped, and once the tables are full the remaining ids are
    // ignored rather than written past the end.
    if (id < 0 || size_t(id) >= worldView->stvList.size() || c == kMaxVisible) continue;
    CSubtileViewPS2* v = worldView->stvList[size_t(id)];
    if (v == nullptr || v->LOD == -1) continue;
    g_views[c] = v;
    g_models[c] = v->subtileModel;
    ++c;
  }
  ovEngineSetFrustumXY(640.0f, 2047.0f);
  ovDisplayActivateView(&view->_view3d);
  CModelObject* camera = CModel::modelPtr->getObject(view->_cameraID);
  if (camera == nullptr) return;
  ovSetDefaultTestEnv1(1, 6, 100, 0, 0, 0, 1, 2);
  ovSetDefaultTestEnv2(1, 6, 100, 0, 0, 0, 1, 2);
  ovSetDefaultMinMagFilter1(1, 1);
  ovSetDefaultMinMagFilter2(1, 1);
  for (int t = 0; t < CSubtileModel::numObjects; ++t) buildObjectList(worldView, t, c, view, camera, 0);
  ovSetDefaultTestEnv1(1, 6, 8, 0, 0, 0, 1, 2);
  ovSetDefaultTestEnv2(1, 6, 8, 0, 0, 0, 1, 2);
  for (int t = 0; t < CSubtileModel::numObjects; ++t) buildObjectList(worldView, t, c, view, camera, 1);
}

// Works per subtile and per level, because one batch draws a single geometry. Batches are not
// carried over from one subtile or level to the next.
void CSubtileViewPS2::buildObjectList(CWorldView* worldView, int type, int subtileCount, C3DView* view,
                                      CModelObject* camera, int pass) {
  // The world's object types are in the stores the loader filled.
  CObjectDescription* description = CResourceStorage<CObjectDescription>::instance.get(CSubtileModel::firstObjectId + type);
  if (description == nullptr || camera == nullptr) return;
  const int objType = description->typeInfo != nullptr ? description->typeInfo->objType : 0;
  const DecorationThresholds th = decorationThresholds(objType);
  const bool shared = description->numUniqueGeometry == 1;
  for (int i = 0; i < subtileCount && i < kMaxVisible; ++i) {
    CSubtileModel* model = g_models[i];
    if (model == nullptr || model->objectList.empty() || size_t(type) >= model->objectList.size()) continue;
    auto* first = static_cast<const uint8_t*>(model->objectList[size_t(type)]);
    if (first == nullptr) continue;
    uint32_t n;
    // The record count is stored 16 bytes before the first record.
    std::memcpy(&n, first - 16, 4);
    const auto* records = reinterpret_cast<const _obj_layout*>(first);
    // A type with one shared geometry only ever gets level 2 from decorationLevel, so the other
    // two walks are left out.
    for (int k = 2; k >= (shared ? 2 : 0); --k) {
      int filled = 0;
      for (uint32_t r = 0; r < n; ++r) {
        const _obj_layout& rec = records[r];
        const qmVector3d at(rec.position[0], rec.position[1], rec.position[2]);
        float d2 = 0.0f;
        qmMath::qmMathVectorDistanceSquared(&d2, &camera->position, &at);
        // Into depth units: an object 1000 away has d2 = 1,000,000 and d = 100.
        const float d = d2 / 10000.0f;
        int level = -1;
        float alpha = 0.0f;
        // decorationLevel names one level per object and pass, so an object enters at most one
        // batch in each pass although its record is looked at once per level.
        if (!decorationLevel(th, pass, shared, d, &level, &alpha) || level != k) continue;
        qmQuaternion q;
        q.S = rec.orientation[0];
        q.Axis.x = rec.orientation[1];
        q.Axis.y = rec.orientation[2];
        q.Axis.z = rec.orientation[3];
        Q_SetupMatrix(&q, &g_matrices[filled]);
        const _vector3d pos = {rec.position[0], rec.position[1], rec.position[2]};
        M4_SetTranslation(&g_matrices[filled], &pos);
        // Nothing is taken off at the camera and 40 at the far distance; halfway there in depth
        // units it is 20.
        const float dark = 40.0f * d / th.f;
        g_colours[filled] = {CWorldModel::worldRGBA[0] - dark, CWorldModel::worldRGBA[1] - dark,
                             CWorldModel::worldRGBA[2] - dark, alpha};
        // Drawing at 27 and starting again at 0 keeps the index inside the batch arrays: 60
        // objects go out as 27, 27 and 6.
        if (++filled == kBatch) {
          renderObjectList(worldView, type, kBatch, k, view, pass);
          filled = 0;
        }
      }
      if (filled > 0) renderObjectList(worldView, type, filled, k, view, pass);
    }
  }
}

// Draws the first count entries of g_matrices and g_colours, which the caller must have filled.
void CSubtileViewPS2::renderObjectList(CWorldView*, int type, int count, int lod, C3DView*, int pass) {
  // The world's object types are in the stores the loader filled.
  CObjectDescription* description = CResourceStorage<CObjectDescription>::instance.get(CSubtileModel::firstObjectId + type);
  // Called before the geometry is looked up, so the observer also counts a batch whose level turns
  // out to have no geometry.
  if (decorationBatchObserver != nullptr) decorationBatchObserver(type, lod, pass, count, g_colours);
  if (description == nullptr || lod < 0 || size_t(lod) >= description->geometryIdList.size()) return;
  CGeometry* geometry = CResourceStorage<CGeometry>::instance.get(description->geometryIdList[size_t(lod)]);
  if (geometry == nullptr || geometry->geo == nullptr) return;
  ovDisplaySetMode(0x40000);
  ovEngineSetUniScaleInstanceGeo(geometry->geo, g_matrices, uint32_t(count));
  ovEngineDrawInstanceGeometry(geometry->geo, g_matrices, g_colours, uint32_t(count));
}
