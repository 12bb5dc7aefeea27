// CResourceStorage<T>: the typed stores of resources built from master files
// (geometries, textures, object descriptions, collision meshes). A resource's
// id is its index in `data`; ids are never reused while the store lives.
// A store does not own its entries: the race deletes them and empties the
// store; the store's own destructor frees only its array.
#pragma once

#include <cstdint>
#include <vector>

template <typename T>
class CResourceStorage {
 public:
  // The entry of an id, null outside the store.
  T* get(int32_t id) const {
    return id >= 0 && static_cast<std::size_t>(id) < data.size() ? data[static_cast<std::size_t>(id)] : nullptr;
  }
  // Appends and returns the new id.
  int32_t add(T* resource) {
    data.push_back(resource);
    return static_cast<int32_t>(data.size()) - 1;
  }

  std::vector<T*> data;
  uint32_t reservedSize = 0;  // a capacity figure; nothing here reads it

  static CResourceStorage<T> instance;
};

template <typename T>
CResourceStorage<T> CResourceStorage<T>::instance;

class CGeometry;
class CTexture;
class CObjectDescription;
class CPhysCollide;

// The race points these at the stores it fills.
extern CResourceStorage<CGeometry>* geometryResource;
extern CResourceStorage<CTexture>* textureResource;
extern CResourceStorage<CObjectDescription>* descriptionResource;
extern CResourceStorage<CPhysCollide>* physCollideResource;
