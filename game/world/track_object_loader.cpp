/*
 * Turns a world file image into stored resources and placed model objects in two passes.
 * layoutFault checks the whole image and fills a Layout, through which both passes reach the
 * records in place. loadObjectTypes comes first: it builds descriptions, geometries and collision
 * meshes, and returns their ids with the gate numbers in a TrackObjects. addTrackObjects takes
 * that value, derives each description id from the first one and walks the placement blocks.
 * releaseTrackObjectResources later empties the stores by the recorded ids.
 */
#include "game/world/track_object_loader.h"

#include <algorithm>
#include <cstring>

#include "engine/base/device_table.h"
#include "engine/base/heap.h"
#include "engine/geometry/geo_block.h"
#include "game/model/file_manager.h"
#include "game/model/geometry.h"
#include "game/model/model.h"
#include "game/model/model_object.h"
#include "game/model/phys_collide.h"
#include "game/model/resource_storage.h"
#include "game/world/dynamic_rigid_object.h"
#include "game/world/static_rigid_object.h"
#include "game/world/subtile_model.h"
#include "game/world/trigger_objects.h"
#include "game/world/world_file.h"
#include "game/world/world_model.h"
#include "game/world/world_sub_file.h"

using namespace world_file;

namespace {

// The two label series interleave, geometry on even labels and collision on odd ones: type 3 uses
// 14 and 15.
constexpr unsigned int kLabelTypeGeometry = 8;   // 8 + 2k: type k's levels of detail
constexpr unsigned int kLabelTypeCollision = 9;  // 9 + 2k: type k's collision mesh
constexpr int kGeometryLevels = 3;
constexpr float kDynamicLift = 10.0f;  // loose objects start this far above their record

// Object kinds (`objType`).
constexpr uint8_t kKindNone = 0;
constexpr uint8_t kKindGate = 2;
constexpr uint8_t kKindFinishGate = 3;
constexpr uint8_t kKindDynamic = 6;
constexpr uint8_t kKindJump = 7;
constexpr uint8_t kKindLanding = 8;
constexpr uint8_t kKindPickupFirst = 22;
constexpr uint8_t kKindPickupLast = 26;

// The header, its tile count and the type record of each object type, once checked.
struct Layout {
  // Both sub-files point into the caller's image, so a Layout is useful only while that image
  // lives.
  WorldSubFile header;
  WorldSubFile infos;
  _wlb_file fixed;
  int tiles = 0;
  // Records cover runs of types: numberOf values 3, 1, 2 give 0, 0, 0, 1, 2, 2 here.
  std::vector<int> recordOf;  // per object type: its record's index in `infos`
};

// Returns null for a usable image, otherwise a fixed text naming the first fault found. The layout
// is complete only after a null result.
const char* layoutFault(const void* image, uint64_t size, Layout& layout) {
  if (image == nullptr) return "there is no world file";
  if (const char* fault = masterFileFault(image, size)) return fault;
  if (!worldSubFile(image, kLabelHeader, 0, layout.header) ||
      layout.header.length < static_cast<int32_t>(sizeof(_wlb_file)))
    return "the header is shorter than 80 bytes";
  std::memcpy(&layout.fixed, layout.header.at, sizeof layout.fixed);
  layout.tiles = tileMapCount(layout.fixed);
  const int types = layout.fixed.numObjects;

  // Walks every placement block in 64-bit arithmetic, so a huge count cannot wrap the offset.
  // addTrackObjects repeats this walk without bounds tests and depends on it.
  const uint64_t end = static_cast<uint64_t>(layout.header.length);
  uint64_t at = sizeof(_wlb_file);
  for (int k = 0; k < types; ++k) {
    for (int s = 0; s < layout.tiles * kSubtilesPerTile; ++s) {
      if (at + kPlacementBlockHeaderBytes > end) return "the object placements pass the end of the header";
      uint32_t count;
      std::memcpy(&count, layout.header.at + at, sizeof count);
      at += kPlacementBlockHeaderBytes + uint64_t{count} * sizeof(_obj_layout);
      if (at > end) return "the object placements pass the end of the header";
    }
  }

  if (types > 0 && !worldSubFile(image, kLabelHeader, 1, layout.infos))
    return "the world file has no object type records";
  // The division drops an incomplete record at the end of the sub-file.
  const int records = layout.infos.length / static_cast<int32_t>(sizeof(_Info));
  int record = 0, covered = 0;
  for (int k = 0; k < types; ++k) {
    // Reads on until the records so far reach type k. With numberOf 3 then 1, k = 0 raises covered
    // to 3, k = 1 and 2 read nothing, and k = 3 takes the second record. A numberOf of 0 counts as
    // one type.
    while (k >= covered) {
      if (record >= records) return "the object type records do not cover every object type";
      _Info info;
      std::memcpy(&info, layout.infos.at + std::size_t(record) * sizeof info, sizeof info);
      covered += info.numberOf == 0 ? 1 : info.numberOf;
      ++record;
    }
    layout.recordOf.push_back(record - 1);
  }
  return nullptr;
}

// Gives a pointer into the image, not a copy. It needs a layout that passed layoutFault and a k
// below numObjects.
_Info* typeRecord(const Layout& layout, int k) {
  return reinterpret_cast<_Info*>(layout.infos.at + std::size_t(layout.recordOf[std::size_t(k)]) * sizeof(_Info));
}

// The list keeps repeated ids, because its position is the level of detail, while the counter
// rises only for a new value. Adding 5, 5, -1 to an empty list raises it by two, as -1 counts like
// any id.
void appendLevel(CObjectDescription& d, int32_t id) {
  if (std::find(d.geometryIdList.begin(), d.geometryIdList.end(), id) == d.geometryIdList.end()) ++d.numUniqueGeometry;
  d.geometryIdList.push_back(id);
}

// The record stores the quaternion with its scalar part first.
void setPose(CModelObject& o, const _obj_layout& record) {
  o.position.x = record.position[0];
  o.position.y = record.position[1];
  o.position.z = record.position[2];
  o.position.pad = record.position[3];
  o.qOrientation.S = record.orientation[0];
  o.qOrientation.Axis.x = record.orientation[1];
  o.qOrientation.Axis.y = record.orientation[2];
  o.qOrientation.Axis.z = record.orientation[3];
}

bool isPickup(uint8_t kind) { return kind >= kKindPickupFirst && kind <= kKindPickupLast; }
// Must agree with the chain of kinds in addTrackObjects: its last branch builds a dynamic object
// for whatever kind passes here without a branch of its own.
bool makesObjects(uint8_t kind) {
  return kind == track_objects::kBarrierObjType || kind == kKindJump || kind == kKindLanding || isPickup(kind) ||
         kind == kKindDynamic;
}

}  // namespace

const char* trackObjectsFault(const void* image, uint64_t size) {
  Layout layout;
  return layoutFault(image, size, layout);
}

// A refused image returns before anything enters a store, with the fault set and both id and gate
// fields at their defaults.
TrackObjects loadObjectTypes(void* image, uint64_t size, int32_t gameOptions) {
  TrackObjects out;
  Layout layout;
  if ((out.fault = layoutFault(image, size, layout)) != nullptr) {
    x_printf("loadObjectTypes: the world file is refused: %s\n", out.fault);
    return out;
  }
  for (int k = 0; k < layout.fixed.numObjects; ++k) {
    _Info* info = typeRecord(layout, k);
    auto* d = new CObjectDescription();
    d->typeInfo = info;
    // objNum counts from 1 and the loop from 0, so an objNum of 12 is type 11.
    if (info->objType == kKindFinishGate) out.finishGate = info->objNum - 1;
    if (info->objType == kKindGate) {
      out.gateObject = info->objNum - 1;
      out.numGates = info->numberOf;
      // The limit keeps the last of the 25 slots for the finish gate. Types that share the gate
      // record pass here again with the same values.
      if (out.numGates > kGateSlots - 1) {
        x_printf("loadObjectTypes: %d gates, only %d kept\n", out.numGates, kGateSlots - 1);
        out.numGates = kGateSlots - 1;
      }
    }

    const unsigned int geometryLabel = kLabelTypeGeometry + 2u * static_cast<unsigned int>(k);
    const int levels = worldSubFileCount(image, geometryLabel);
    const uint8_t* previousAt = nullptr;
    int32_t previousId = -1;
    for (int l = 0; l < levels; ++l) {
      WorldSubFile level;
      if (!worldSubFile(image, geometryLabel, l, level)) continue;
      int32_t id = -1;
      // Levels sharing one block lie as empty sub-files at its address before it: the block's length is the last one's.
      uint64_t length = static_cast<uint64_t>(level.length);
      // With three levels at one address and lengths 0, 0 and 4000, the first level looks ahead
      // and is validated with 4000; the other two then reuse its id.
      for (int later = l + 1; later < levels; ++later) {
        WorldSubFile next;
        if (!worldSubFile(image, geometryLabel, later, next) || next.at != level.at) break;
        length = static_cast<uint64_t>(next.length);
      }
      // previousId may be -1, so a refused block is neither validated nor reported again for the
      // next level at its address.
      if (level.at == previousAt) {
        id = previousId;
      } else if (geoValidate(level.at, length)) {
        id = CResourceStorage<CGeometry>::instance.add(new CGeometry(level.at));
        // Recorded once per block, not per level, so that the release deletes a shared geometry
        // once.
        out.geometryIds.push_back(id);
      } else {
        x_printf("loadObjectTypes: object type %d, level %d: the geometry is refused\n", k, l);
      }
      previousAt = level.at;
      previousId = id;
      // A refused level still takes its place as -1, so later levels do not move up.
      appendLevel(*d, id);
    }
    while (d->geometryIdList.size() < kGeometryLevels) appendLevel(*d, -1);

    const unsigned int collisionLabel = kLabelTypeCollision + 2u * static_cast<unsigned int>(k);
    WorldSubFile mesh;
    if ((gameOptions & kTrackOptionCollision) != 0 && worldSubFile(image, collisionLabel, 0, mesh)) {
      const int32_t id = CResourceStorage<CPhysCollide>::instance.add(
          new CPhysCollide(reinterpret_cast<unsigned int*>(mesh.at), mesh.length));
      out.collisionIds.push_back(id);
      d->collisionIdList.push_back(id);
    }

    // Descriptions must enter the store in type order with nothing between them, because
    // addTrackObjects takes type k's id as the first id plus k.
    const int32_t id = CResourceStorage<CObjectDescription>::instance.add(d);
    out.descriptionIds.push_back(id);
    if (k == 0) {
      out.firstObjectId = id;
      CSubtileModel::firstObjectId = id;
      x_printf("first world object description= %d\n", id);
    }
  }
  return out;
}

void addTrackObjects(void* image, uint64_t size, CWorldModel* world, CModel* model, TrackObjects& types,
                     const TrackObjectCallback& onCreated) {
  // A fault from the type pass was already printed, so this ends quietly.
  if (types.fault != nullptr) return;
  Layout layout;
  // The layout is worked out again from the image, since TrackObjects does not carry it. The tests
  // after it also run before the world or model is touched.
  if ((types.fault = layoutFault(image, size, layout)) == nullptr) {
    if (world == nullptr || model == nullptr) {
      types.fault = "there is no world model";
    } else if (world->stmList.size() != std::size_t(layout.tiles) * kSubtilesPerTile) {
      types.fault = "the world model holds no terrain of this file";
    } else if (layout.fixed.numObjects > 0 && types.firstObjectId < 0) {
      types.fault = "the object types are not loaded";
    }
  }
  if (types.fault != nullptr) {
    x_printf("addTrackObjects: the world file is refused: %s\n", types.fault);
    return;
  }

  world->setPlacementRecords(layout.header.at, static_cast<uint32_t>(layout.header.length));
  // Emptied first because the walk pushes exactly one entry per type, which makes the list index
  // equal to the type number.
  for (CSubtileModel* subtile : world->stmList) subtile->objectList.clear();
  // A slot that no record fills keeps its default object and is still handed over if it lies
  // within the gate count.
  CModelObject gates[kGateSlots];

  uint64_t at = sizeof(_wlb_file);
  for (int k = 0; k < layout.fixed.numObjects; ++k) {
    const _Info& info = *typeRecord(layout, k);
    const int32_t descriptionId = types.firstObjectId + k;
    for (int s = 0; s < layout.tiles * kSubtilesPerTile; ++s) {
      CSubtileModel* subtile = world->stmList[std::size_t(s)];
      uint32_t count;
      std::memcpy(&count, layout.header.at + at, sizeof count);
      uint8_t* first = layout.header.at + at + kPlacementBlockHeaderBytes;
      // Moves to the next block before the kinds are told apart, so the `continue` below cannot
      // lose the position.
      at += kPlacementBlockHeaderBytes + uint64_t{count} * sizeof(_obj_layout);

      if (count == 0 || info.objType == kKindNone) {
        subtile->objectList.push_back(nullptr);
      } else if (makesObjects(info.objType)) {
        // The null keeps the list in step with the type numbers; these objects are reached through
        // the model instead.
        subtile->objectList.push_back(nullptr);
        for (uint32_t i = 0; i < count; ++i) {
          // Works on a copy, so lifting a dynamic object leaves the image unchanged.
          _obj_layout record;
          std::memcpy(&record, first + std::size_t{i} * sizeof record, sizeof record);
          PhysRigidObject* o = nullptr;
          if (info.objType == track_objects::kBarrierObjType) {
            o = new CPhysStaticRigidObject(descriptionId);
          } else if (info.objType == kKindJump) {
            o = new CPhysJumpObject(descriptionId);
          } else if (info.objType == kKindLanding) {
            o = new CPhysLandObject(descriptionId);
          } else if (isPickup(info.objType)) {
            o = new CPhysPickupObject(descriptionId);
          } else {
            o = new CPhysDynamicRigidObject(descriptionId);
            // Up is towards negative y: a record at y = -50 starts at -60.
            record.position[1] -= kDynamicLift;
          }
          setPose(*o, record);
          // Whatever is not static is taken to be dynamic without a check, so a class added to the
          // chain above must derive from one of the two.
          if (auto* placed = dynamic_cast<CPhysStaticRigidObject*>(o)) {
            placed->updateModelWorld();
          } else {
            static_cast<CPhysDynamicRigidObject*>(o)->updateModelWorld();
          }
          const int32_t id = model->addObject(o);
          ++types.objectsCreated;
          if (onCreated) onCreated(o, id, k, info);
        }
      } else if (info.objType == kKindGate || info.objType == kKindFinishGate) {
        subtile->objectList.push_back(first);
        // Slots count from the first gate type: with gateObject 4 and 6 gates, type 7 gets slot 3
        // and the finish gate slot 6. Only the block's first record is used.
        const int slot = k == types.finishGate ? types.numGates : k - types.gateObject;
        if (slot < 0 || slot >= kGateSlots) {
          x_printf("addTrackObjects: object type %d is no gate slot (%d), skipped\n", k, slot);
          continue;
        }
        _obj_layout record;
        std::memcpy(&record, first, sizeof record);
        gates[slot] = CModelObject(descriptionId);
        setPose(gates[slot], record);
      } else {
        subtile->objectList.push_back(first);  // a decoration, drawn with its subtile and switched near the riders
      }
    }
  }

  x_printf("Total Number of Gates %d\n", types.numGates);
  // The bound is inclusive to take in the finish gate's slot: 6 gates hand over slots 0 to 6.
  for (int g = 0; g <= types.numGates; ++g) world->addGateObject(gates[g]);
  x_printf("InitWorld After collisions: Used Mem = %dk   Free Mem = %dk   Largest Free = %dk\n",
           static_cast<int>(x_TotalMemory() / 1024), static_cast<int>(x_TotalMemoryFree() / 1024),
           static_cast<int>(x_LargestBlockFree() / 1024));
}

// Needs no test between the passes, as the second returns at once on a fault. If only the second
// refuses, the types stay in the stores and the result still lists them for release.
TrackObjects loadTrackObjects(void* image, uint64_t size, CWorldModel* world, CModel* model, int32_t gameOptions,
                              const TrackObjectCallback& onCreated) {
  TrackObjects out = loadObjectTypes(image, size, gameOptions);
  addTrackObjects(image, size, world, model, out, onCreated);
  return out;
}

namespace {
// Ids are indexes into the store, so a deleted entry becomes null instead of being erased, which
// would shift the others. Only trailing nulls are cut: in a store of 10, releasing 6 to 9 leaves 6
// entries, but releasing 5 to 8 leaves all 10 while entry 9 is in use.
template <typename T>
void release(CResourceStorage<T>& store, std::vector<int32_t>& ids) {
  for (int32_t id : ids) {
    if (T* entry = store.get(id)) {
      delete entry;
      store.data[std::size_t(id)] = nullptr;
    }
  }
  ids.clear();
  ids.shrink_to_fit();
  while (!store.data.empty() && store.data.back() == nullptr) store.data.pop_back();
  if (store.data.empty()) store.data.shrink_to_fit();
}
}  // namespace

// Descriptions go first because they refer to the geometries and meshes by id.
void releaseTrackObjectResources(TrackObjects& load) {
  release(CResourceStorage<CObjectDescription>::instance, load.descriptionIds);
  release(CResourceStorage<CGeometry>::instance, load.geometryIds);
  release(CResourceStorage<CPhysCollide>::instance, load.collisionIds);
}
