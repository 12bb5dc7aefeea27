/*
 * Loads a world image into terrain views and track objects, then draws the visible terrain,
 * decorations and optional debug bodies each picture. The constructor does the loading; a refusal
 * leaves `loaded.fault` set, and render then returns at once. addObjectsToWorld needs the
 * constructor's results and the players' views, in which it inserts the view objects it makes. In
 * render the quad tree yields subtile indices, and the passes after it walk that one list, sharing
 * the level and draw flag kept on each subtile view. Track objects and the tiles beyond the edge
 * draw through their own view objects, not through CWorldView::render.
 */
#include "game/render/world_view.h"

#include <algorithm>

#include "engine/base/device_table.h"
#include "engine/base/quaternion.h"
#include "engine/frame/draw_env.h"
#include "engine/frame/engine_state.h"
#include "engine/frame/microcode.h"
#include "engine/frame/texture_memory.h"
#include "engine/frame/view.h"
#include "engine/geometry/geo_block.h"
#include "engine/geometry/geo_draw.h"
#include "engine/geometry/view_matrices.h"
#include "game/model/geometry.h"
#include "game/model/model.h"
#include "game/model/model_object.h"
#include "game/model/model_object.h"
#include "game/model/resource_storage.h"
#include "game/model/texture.h"
#include "game/records/race_state.h"
#include "game/render/camera_util.h"
#include "game/render/subtile_view.h"
#include "game/render/track_camera.h"
#include "game/world/dynamic_rigid_object.h"
#include "game/world/static_rigid_object.h"
#include "game/world/subtile_model.h"
#include "game/world/world_file.h"
#include "game/world/world_model.h"
#include "game/world/world_sub_file.h"
#include "physics/dynamics/rigid_body.h"

namespace {

constexpr int32_t kDrawTerrain = 0x100, kDrawDecorations = 0x200, kDebugView = 0x02;

// The returned world carries nothing but its fault, and a non-null fault is what the constructor
// and render test. Only the pointer is stored, so the text must outlive the world; the callers
// here pass literals.
LoadedWorld refusedWorld(const char* fault) {
  LoadedWorld w;
  w.fault = fault;
  x_printf("CWorldView: the world is not loaded: %s\n", fault);
  return w;
}

// Without game options every bit reads as 0, so render draws neither terrain nor decorations.
int32_t gameOptionBits() { return CQmGame::gameOptions != nullptr ? CQmGame::gameOptions->gameOptions : 0; }

}  // namespace

void worldColourFor(int32_t worldType, float rgba[4]) {
  static constexpr float kColours[6][4] = {{83, 83, 83, 128}, {41.5f, 41.5f, 41.5f, 128}, {63, 63, 93, 128},
                                           {93, 63, 63, 128}, {83, 83, 83, 128},          {83, 83, 83, 128}};
  if (worldType < 0 || worldType > 5) return;
  std::copy(kColours[worldType], kColours[worldType] + 4, rgba);
}

CWorldView::CWorldView(void* worldImage, uint64_t size, int worldIndex, int description)
    : C3DViewObject(worldIndex, description) {
  CModel* model = CModel::getModelPtr();
  // The cast gives null both for a missing object and for one of another class, so either ends in
  // the first refusal below.
  worldModel = dynamic_cast<CWorldModel*>(model->getObject(worldIndex));
  q.allocViewList();
  if (worldModel == nullptr) {
    loaded = refusedWorld("no world model at the world view's object index");
  } else if (worldImage == nullptr || size == 0) {
    loaded = refusedWorld("no world file image");
  } else {
    loaded = loadWorld(worldImage, size, worldModel, gameOptionBits());
    // The trackside cameras read their records in place (the loader has found the list's end).
    if (loaded.fault == nullptr && loaded.cameras != nullptr && CQmGame::trackCam != nullptr)
      CQmGame::trackCam->loadAndAdvance(loaded.cameras, loaded.cameras + (loaded.numCameras + 1) * sizeof(CAM_INFO));
  }
  // Stopping here leaves stvList empty and offtileDescId at 0, so addObjectsToWorld makes no ring
  // and the destructor has no subtile views to delete.
  if (loaded.fault != nullptr) return;
  WorldSubFile types;
  // This points into the image instead of copying it, so the image has to stay in memory as long
  // as the pointer is used.
  if (worldSubFile(worldImage, world_file::kLabelHeader, 1, types) && types.length > 0)
    pObjectTypeInfo = reinterpret_cast<const _Info*>(types.at);
  buildTerrainViews();
  // The tile beyond the edge: one geometry drawn at every level.
  WorldSubFile offTile;
  offtileDescId = 0;
  if (worldSubFile(worldImage, world_file::kLabelOffTile, 0, offTile) && offTile.length > 0) {
    // A refused tile does not refuse the world: offtileDescId stays 0, which addObjectsToWorld
    // takes as "no ring".
    if (geoValidate(offTile.at, uint64_t(offTile.length))) {
      offTileGeometryId_ = CResourceStorage<CGeometry>::instance.add(new CGeometry(offTile.at));
      // The id joins the loader's own list, as the description's does below, so the destructor
      // passes both to releaseWorldObjects with the rest of `loaded`.
      loaded.objects.geometryIds.push_back(offTileGeometryId_);
      auto* d = new CObjectDescription();
      for (int level = 0; level < 3; ++level) d->geometryIdList.push_back(offTileGeometryId_);
      d->numUniqueGeometry = 1;
      offtileDescId = CResourceStorage<CObjectDescription>::instance.add(d);
      loaded.objects.descriptionIds.push_back(offtileDescId);
    } else {
      x_printf("CWorldView: the tile beyond the edge is refused\n");
    }
  }
  // The colour goes into a static of CWorldModel, where CWorldViewObject::render reads it for each
  // track object it draws.
  worldColourFor(CWorldModel::worldType, CWorldModel::worldRGBA);
  _flags = 0;
}

void CWorldView::buildTerrainViews() {
  void* image = loaded.image;
  // The detail bitmap drawn over near ground (checked by the loader: 4 bits, 16 colours).
  WorldSubFile detail;
  if (worldSubFile(image, world_file::kLabelShared, 0, detail) && detail.length > 0) {
    // The bitmap is a static that outlives a world view, so one left from an earlier world is
    // deleted before its replacement is stored.
    delete CSubtileModel::detailBitmap;
    CSubtileModel::detailBitmap = new CTexture(reinterpret_cast<_FS_BITMAP*>(detail.at), detail.length);
  }
  const bool lowDetail = worldSubFileCount(image, world_file::kLabelLowDetail) > 0;
  stvList.reserve(worldModel->stmList.size());
  for (size_t n = 0; n < worldModel->stmList.size(); ++n) {
    WorldSubFile block;
    void* lod1 = nullptr;
    // Low-detail blocks pair with subtiles by index: block n belongs to stmList[n]. A missing or
    // empty block gives that subtile a null pointer and a size of 0, and it still gets its view,
    // so stvList and stmList keep the same indices.
    if (lowDetail && worldSubFile(image, world_file::kLabelLowDetail, int(n), block) && block.length > 0) lod1 = block.at;
    auto* v = new CSubtileViewPS2(worldModel->stmList[n], lod1, nullptr);
    v->lod1Bytes = lod1 != nullptr ? uint64_t(block.length) : 0;
    stvList.push_back(v);
  }
  // Edges match neighbours, so every subtile view exists first.
  for (CSubtileViewPS2* v : stvList) {
    v->setupEdgeStrips(this);
    v->setupEdgeSetup(this);
    v->setupTerrainPalettes();
  }
}

CWorldView::~CWorldView() {
  clearStvList();
  // The race destroys its views after the model, so no track object uses these any more.
  releaseWorldObjects(loaded);
}

void CWorldView::render(C3DView* view) {
  if (view == nullptr || worldModel == nullptr || loaded.fault != nullptr) return;
  const int32_t options = gameOptionBits();
  q.reset();
  // The list outlives the picture; without this, the subtiles of the last picture would be drawn
  // again.
  viewList.clear();
  _matrix4 identity;
  M4_Identity(&identity);
  ovEngineSetLocalToWorld(&identity);
  // The 320 x 260 frustum is in force for the tree walk and the choice of levels. The 2047 x 2047
  // one replaces it for the clipping choice and the drawing, and the last line of the method puts
  // the first back.
  ovEngineSetFrustumXY(320.0f, 260.0f);
  ovDisplayActivateView(&view->_view3d);
  ovEngineBuildView(&view->_view3d);
  ovDisplaySetMode(0x1000000);
  // Levels are this picture's: a subtile out of view is not drawn, nor are seams towards it.
  for (CSubtileViewPS2* v : stvList) {
    v->LOD = -1;
    v->drawTerrain = 0;
  }
  // A world without tiles has no tree: nothing to draw.
  if (worldModel->quadTree != nullptr) worldModel->quadTree->DoIt(q);
  // The later loops index stvList unchecked, so ids are filtered here. With 64 subtiles, -1 and 64
  // are dropped and 0 to 63 kept.
  for (int32_t id : q.viewList)
    if (id >= 0 && size_t(id) < stvList.size()) viewList.push_back(id);
  // Levels are settled for the whole list before anything is drawn, because a seam depends on the
  // neighbour's level as well.
  for (int32_t id : viewList) stvList[size_t(id)]->calculateLodDepthClip(view, stvList[size_t(id)]->subtileModel);
  ovSetDefaultTestEnv1(0, 0, 0, 0, 0, 0, 1, 2);
  ovSetDefaultTestEnv2(0, 0, 0, 0, 0, 0, 1, 2);
  // The view is activated again after the frustum changes, and its matrices are sent after that.
  ovEngineSetFrustumXY(2047.0f, 2047.0f);
  ovDisplayActivateView(&view->_view3d);
  ovEngineDmaViewMatrices();
  for (int32_t id : viewList) stvList[size_t(id)]->calculateDrawWithClipping(view, stvList[size_t(id)]->subtileModel);
  // A subtile at level -1 falls in neither pass. For levels 0, 2, -1, 1 in list order, the first
  // pass draws the second and fourth, and the second pass the first.
  if ((options & kDrawTerrain) != 0) {
    // Distant ground first, without the texture cache; then the near ground with it.
    ovTextureDisableCache();
    for (int32_t id : viewList) {
      CSubtileViewPS2* v = stvList[size_t(id)];
      if ((v->LOD == 1 || v->LOD == 2) && v->drawTerrain != 0) {
        v->render(view);
        v->renderStitching(view, this);
      }
    }
    ovTextureEnableCache();
    for (int32_t id : viewList) {
      CSubtileViewPS2* v = stvList[size_t(id)];
      if (v->LOD == 0 && v->drawTerrain != 0) {
        v->render(view);
        v->renderStitching(view, this);
      }
    }
  }
  ovEngineResetMicroCode();
  if ((options & kDrawDecorations) != 0) CSubtileViewPS2::renderObjects(this, &viewList, view);
  if ((options & kDebugView) != 0) {
    int drawn = 0;
    for (auto& rider : worldModel->collisionObjects) {
      for (CPhysStaticRigidObject* object : rider) {
        // The count runs on across all the lists, so at most 50 objects are drawn in total: the
        // break leaves one list, and each later list stops at its first entry. Null entries use up
        // the count too.
        if (drawn++ >= 50) break;
        if (object == nullptr) continue;
        _matrix4 m;
        // The quaternion fills the matrix, which is uninitialised until then, so the translation
        // has to be set after it.
        Q_SetupMatrix(&object->qOrientation, &m);
        const _vector3d at = {object->position.x, object->position.y, object->position.z};
        M4_SetTranslation(&m, &at);
        ovEngineSetLocalToWorld(&m);
        CUtil::drawDebugRigidBody(object->getRigidBody(0), &view->_view3d, 255, 255, 255);
      }
    }
  }
  ovSetDefaultTestEnv1(0, 0, 0, 0, 0, 0, 1, 2);
  ovSetDefaultTestEnv2(0, 0, 0, 0, 0, 0, 1, 2);
  ovEngineSetFrustumXY(320.0f, 260.0f);
}

// Call this once the players' views exist: view objects are made only when a view is there to take
// them. The terrain thresholds must be set by then too, as the ring tiles copy them.
void CWorldView::addObjectsToWorld() {
  CModel* model = CModel::modelPtr;
  if (model == nullptr) return;
  if (offtileDescId != 0) setupOutOfBoundsTiles(offtileDescId);
  const bool ambience = (_flags & 1u) == 0;
  ::addObjectsToWorld(model, loaded, [ambience](CModelObject* object, int32_t objectId, int, const _Info& info) {
    // One view object serves every human player's view (the views share its bin).
    C3DViewObject* view = nullptr;
    for (uint32_t p = 0; CQmGame::view != nullptr && p < CQmGame::numOfHumanRacers; ++p) {
      if (CQmGame::view[p] == nullptr) continue;
      if (view == nullptr) {
        // It is made at the first view found, so without views none is left unowned. Two players
        // get the same object in both lists.
        view = new CWorldViewObject(objectId, object != nullptr ? object->descriptionId : -1);
        view->clipType = CLIP_TYPE_OBJECTCULL;
      }
      CQmGame::view[p]->insertObject(view);
    }
    // This stands outside the player loop, so a sound is set up once per object, not once per
    // player.
    if (ambience && info.objType == track_objects::kBarrierObjType && info.ambSoundId > 0 && ambientSoundHook != nullptr)
      ambientSoundHook(objectId, info.ambSoundId);
  });
}

// The two rows along x include the corners and the two columns leave them out, so no tile is made
// twice. A world of 4 x 3 tiles gets 6 + 6 + 3 + 3 = 18.
void CWorldView::setupOutOfBoundsTiles(int descId) {
  const int W = CWorldModel::worldWidthInTiles, D = CWorldModel::worldDepthInTiles;
  for (int x = -1; x <= W; ++x) setupOutOfBoundsTile(descId, x, -1);
  for (int x = -1; x <= W; ++x) setupOutOfBoundsTile(descId, x, D);
  for (int z = 0; z < D; ++z) setupOutOfBoundsTile(descId, -1, z);
  for (int z = 0; z < D; ++z) setupOutOfBoundsTile(descId, W, z);
}

void CWorldView::setupOutOfBoundsTile(int descId, int tileX, int tileZ) {
  CModel* model = CModel::modelPtr;
  if (model == nullptr) return;
  auto* tile = new CBoundingModelObject(descId);
  const int half = CSubtileModel::tileSize / 2;
  // Positions are tile centres at height 0. If tileSize were 64, tile -1 would sit at -32 and tile
  // 0 at 32.
  tile->position = qmVector3d(float(tileX * CSubtileModel::tileSize + half), 0.0f,
                              float(tileZ * CSubtileModel::tileSize + half));
  const int32_t id = model->addObject(tile);
  offTileObjects.push_back(id);
  CViewObjectClip* drawn = nullptr;
  for (uint32_t p = 0; CQmGame::view != nullptr && p < CQmGame::numOfHumanRacers; ++p) {
    if (CQmGame::view[p] == nullptr) continue;
    if (drawn == nullptr) {
      drawn = new CViewObjectClip(id, descId);
      // The terrain's thresholds are used in place of the object ones, so the ring changes level
      // by the terrain's distances. They are copied, so a later change in CWorldModel does not
      // reach these tiles.
      drawn->overrideObjectLod1DepthSquared = CWorldModel::terrainLod1DepthSquared;
      drawn->overrideObjectLod2DepthSquared = CWorldModel::terrainLod2DepthSquared;
      drawn->overrideObjectFarClipDepthSquared = CWorldModel::terrainFarClipDepthSquared;
      drawn->clipType = CLIP_TYPE_TRICLIP;
    }
    CQmGame::view[p]->insertObject(drawn);
  }
}

void CWorldView::clearStvList() {
  for (CSubtileViewPS2* v : stvList) delete v;
  stvList.clear();
  // The indices refer to stvList, so they must go with it.
  viewList.clear();
}

void CWorldViewObject::render(C3DView* view) {
  CModelObject* object = nullptr;
  CObjectDescription* description = nullptr;
  if (!placeForDrawing(view, object, description)) return;
  // The object is shared by the players' views, so its level is worked out anew for each view
  // before LOD is read.
  calculateLodDepth(view, object);
  if (LOD == -1) {
    // A fixed physics object stays in sight at its coarsest level; anything else is gone.
    if (description->typeInfo == nullptr || description->typeInfo->objType != track_objects::kBarrierObjType) return;
    // geometryForLevel picks by LOD, so the level is replaced before that call.
    LOD = 2;
  }
  if (auto* dynamic = dynamic_cast<CPhysDynamicRigidObject*>(object); dynamic != nullptr && LOD == 0) {
    // The value is set back to 60 on each picture that draws the object at level 0, in whichever
    // player's view. A more distant level leaves both it and the body's pinning alone.
    dynamic->activeTime = 60;
    Phys::RigidBody* body = dynamic->getRigidBody(0);
    if (body != nullptr && (body->isFixed() || body->isActive() || body->isPinned())) body->setPinned(false);
  }
  // Track object geometry carries its own textures: drawn in the world's colour without rebinding them.
  CGeometry* geometry = geometryForLevel(view, description);
  if (geometry == nullptr) return;
  ovEngineSetGeoRGBAOverWrite(CWorldModel::worldRGBA);
  ovEngineDrawGeometry(geometry->geo);
}
