/*
 * Checks how CGeometry turns a block's stored offsets into addresses in place, and how
 * replaceTextures points its materials at textures from the shared store. A test copies a written
 * block into engine memory with LoadedBlock and builds geometries on that memory, so all
 * geometries on one block share its header and material table. The header's xref tells whether the
 * block has been fixed up for the address it lies at. Textures added to the store stay there until
 * TearDown deletes them.
 */
#include "game/model/geometry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/base/heap.h"
#include "engine/geometry/geo_block.h"
#include "game/model/resource_storage.h"
#include "game/model/texture.h"
#include "platform/kernel/bus.h"
#include "tools/qmbuild/geo_writer.h"
#include "tools/qmbuild/graphics_file_writer.h"

namespace {

// Every pixel uses palette index 1, so the shade alone tells one bitmap from another.
std::vector<uint8_t> bitmap(uint8_t shade) {
  std::vector<uint8_t> out;
  std::string error;
  EXPECT_TRUE(gfxWriteIndexed(8, 8, 8, std::vector<uint8_t>(64, 1), {{0, 0, 0, 255}, {shade, shade, shade, 255}}, {},
                              out, &error))
      << error;
  return out;
}

// A cube of three materials, the first and last with a bitmap of their own.
std::vector<uint8_t> texturedCube() {
  GeoMesh mesh = geoCubeMesh(10);
  // The new materials are copies of the first. Material 1 gets no bitmap, so lookups have to cope
  // with a gap between two that have one.
  mesh.materials.resize(3, mesh.materials.front());
  mesh.materials[0].bitmap = bitmap(50);
  mesh.materials[2].bitmap = bitmap(200);
  std::vector<uint8_t> block;
  std::string error;
  EXPECT_TRUE(geoWriteBlock(mesh, GeoBlockKind::kPlain, block, &error)) << error;
  return block;
}

// A block copied into engine memory, as a loaded master file holds it.
struct LoadedBlock {
  // Owns the engine memory that geometries write into and point at. The tests declare it before
  // the CGeometry, so it is destroyed after it.
  explicit LoadedBlock(const std::vector<uint8_t>& bytes)
      : at(static_cast<uint8_t*>(x_fn_malloc(static_cast<int>(bytes.size()), "", 0))) {
    std::memcpy(at, bytes.data(), bytes.size());
  }
  ~LoadedBlock() { x_free(at); }
  _FS_GEO_HEADER* header() const { return reinterpret_cast<_FS_GEO_HEADER*>(at); }
  uint8_t* at;
};

class GeometryTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // The store holds plain pointers, so the textures are deleted first and the list is emptied
    // afterwards; stale pointers would otherwise reach the next test.
    for (CTexture* t : CResourceStorage<CTexture>::instance.data) delete t;
    CResourceStorage<CTexture>::instance.data.clear();
  }
};

TEST_F(GeometryTest, ABlockBuiltTwiceIsFixedUpOnce) {
  const std::vector<uint8_t> bytes = texturedCube();
  // Keeps the header as written, because building a geometry overwrites the one in the block.
  _FS_GEO_HEADER stored;
  std::memcpy(&stored, bytes.data(), sizeof stored);
  ASSERT_EQ(stored.xref, 0u);
  LoadedBlock block(bytes);
  const uint32_t address = busAddr(block.at);

  CGeometry first(block.at);
  CGeometry second(block.at);  // split screen: the same block again
  // The address is added once, not twice. The first build leaves the block's address in xref, and
  // the second must leave the offsets as they are when it finds it there.
  EXPECT_EQ(block.header()->vertexInfoOffset, address + stored.vertexInfoOffset);
  EXPECT_EQ(block.header()->xref, address);
  _FS_BITMAP* own0 = geoMaterialBitmap(block.at, 0);
  _FS_BITMAP* own2 = geoMaterialBitmap(block.at, 2);
  ASSERT_NE(own0, nullptr);
  ASSERT_NE(own2, nullptr);
  EXPECT_EQ(geoMaterialBitmap(block.at, 1), nullptr);
  EXPECT_TRUE(geoValidate(block.at, bytes.size()));

  // A view object dresses the block with textures of the store; the next race's geometry finds its own again.
  std::vector<uint8_t> texBytes = bitmap(99);
  LoadedBlock texFile(texBytes);
  const int32_t id = CResourceStorage<CTexture>::instance.add(
      new CTexture(reinterpret_cast<_FS_BITMAP*>(texFile.at), static_cast<int32_t>(texBytes.size())));
  std::vector<int> ids = {id, id, id};
  first.replaceTextures(&ids);
  EXPECT_EQ(geoMaterialBitmap(block.at, 0), &CResourceStorage<CTexture>::instance.data[0]->fsBitmap);
  // Building on the block again undoes the replacement: materials 0 and 2 return to their own
  // bitmaps, while the offsets stay as the first build left them.
  CGeometry third(block.at);
  EXPECT_EQ(geoMaterialBitmap(block.at, 0), own0);
  EXPECT_EQ(geoMaterialBitmap(block.at, 2), own2);
  EXPECT_EQ(block.header()->vertexInfoOffset, address + stored.vertexInfoOffset);

  // The same bytes read afresh elsewhere are fixed up for their own address.
  LoadedBlock copy(bytes);
  // The source bytes still have xref 0, so this copy is fixed up from its own address and its
  // bitmap lies within its own memory, not in the first block.
  CGeometry fresh(copy.at);
  EXPECT_EQ(copy.header()->vertexInfoOffset, busAddr(copy.at) + stored.vertexInfoOffset);
  EXPECT_EQ(copy.header()->xref, busAddr(copy.at));
  EXPECT_NE(geoMaterialBitmap(copy.at, 0), own0);
  EXPECT_GT(static_cast<void*>(geoMaterialBitmap(copy.at, 0)), static_cast<void*>(copy.at));
}

TEST_F(GeometryTest, ReplaceTexturesTouchesOnlyExistingMaterials) {
  const std::vector<uint8_t> bytes = texturedCube();
  LoadedBlock block(bytes);
  CGeometry g(block.at);
  std::vector<uint8_t> texBytes = bitmap(10);
  LoadedBlock texFile(texBytes);
  const int32_t id = CResourceStorage<CTexture>::instance.add(
      new CTexture(reinterpret_cast<_FS_BITMAP*>(texFile.at), static_cast<int32_t>(texBytes.size())));
  // The cube has three materials, so slot 3 lies past them. Its value is kept to show that the two
  // surplus ids below write nothing there.
  const uint32_t padSlot = ovEngineGetGeoMaterialTbl(block.at)[3];
  std::vector<int> ids = {-1, id, 12345, id, id};
  g.replaceTextures(&ids);
  const uint32_t* table = ovEngineGetGeoMaterialTbl(block.at);
  EXPECT_EQ(table[0], 0u) << "-1 is no texture";
  EXPECT_EQ(table[1], busAddr(CResourceStorage<CTexture>::instance.get(id)));
  EXPECT_EQ(table[2], 0u) << "an id outside the store";
  EXPECT_EQ(table[3], padSlot) << "past the material count";
  std::vector<int> none;
  // An empty list leaves the table alone; it does not clear the textures already set.
  g.replaceTextures(&none);
  EXPECT_EQ(table[1], busAddr(CResourceStorage<CTexture>::instance.get(id)));
}

}  // namespace
