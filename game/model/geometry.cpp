/*
 * Has the engine fix up a geometry block in place, and on request overwrites its material table
 * with bus addresses of textures from the shared store.
 */
#include "game/model/geometry.h"

#include "engine/geometry/geo_block.h"
#include "game/model/resource_storage.h"
#include "game/model/texture.h"
#include "platform/kernel/bus.h"

CGeometry::CGeometry(void* block) : geo(block) { ovEngineInitGeo(block); }

void CGeometry::replaceTextures(std::vector<int>* ids) {
  if (ids == nullptr || ids->empty() || geo == nullptr) return;
  uint32_t* table = ovEngineGetGeoMaterialTbl(geo);
  const int32_t materials = ovEngineGetGeoNumMaterials(geo);
  // With 3 ids and 5 materials, entries 0 to 2 are written and 3 and 4 keep their values.
  for (int32_t i = 0; i < materials && static_cast<std::size_t>(i) < ids->size(); ++i) {
    CTexture* t = CResourceStorage<CTexture>::instance.get((*ids)[static_cast<std::size_t>(i)]);
    table[i] = t != nullptr ? busAddr(t) : 0;
  }
}
