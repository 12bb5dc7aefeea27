// Geometry blocks as written and fixed up: material addresses of 4-, 8- and
// 32-bit bitmaps (also after a second fix-up), and each block kind read back
// from the writer, two runs giving the same bytes.
#include <cstring>

#include "platform/kernel/bus.h"
#include "tests/engine/geo_fixture.h"
#include "tools/qmbuild/graphics_file_writer.h"

namespace {

// Builds a paletted bitmap file whose indices run through the whole palette and whose colours
// differ in red, so a palette read from the wrong place is noticed. The gap is passed to the
// writer to vary where the data lies.
std::vector<uint8_t> indexedFile(uint32_t w, uint32_t h, int bits, uint32_t gap) {
  std::vector<uint8_t> indices(w * h);
  for (size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<uint8_t>(i % (bits == 4 ? 16 : 256));
  std::vector<GfxColour> palette(bits == 4 ? 16 : 256);
  for (size_t i = 0; i < palette.size(); ++i) palette[i] = {static_cast<uint8_t>(i), 7, 9, 255};
  GfxFileOptions options;
  options.gapBytes = gap;
  std::vector<uint8_t> out;
  std::string error;
  EXPECT_TRUE(gfxWriteIndexed(w, h, bits, indices, palette, options, out, &error)) << error;
  return out;
}

// A 32-bit file has no palette, so the test skips the coldata checks for it.
std::vector<uint8_t> directFile(uint32_t w, uint32_t h) {
  std::vector<GfxColour> pixels(w * h, GfxColour{1, 2, 3, 255});
  std::vector<uint8_t> out;
  std::string error;
  EXPECT_TRUE(gfxWriteDirect(w, h, 32, pixels, GfxFileOptions{}, out, &error)) << error;
  return out;
}

using GeoBlockTest = GeoTest;

// Mixes depths, gaps and a material without a bitmap, so that an address worked out from a fixed
// size or from the slot number alone would miss.
TEST_F(GeoBlockTest, MaterialAddressesOfFourAndEightBitBitmapsHoldAfterASecondFixUp) {
  GeoMesh mesh = geoTileMesh(10);
  const GeoMaterial base = mesh.materials[0];
  const std::vector<uint8_t> files[] = {indexedFile(16, 8, 4, 0), indexedFile(16, 8, 8, 32), GeoMaterial{}.bitmap,
                                        directFile(4, 4), indexedFile(32, 4, 4, 16)};
  mesh.materials.clear();
  for (const auto& f : files) {
    mesh.materials.push_back(base);
    mesh.materials.back().bitmap = f;
  }
  void* block = load(mesh);
  auto* bytes = static_cast<uint8_t*>(block);
  const auto* h = static_cast<const _FS_GEO_HEADER*>(block);
  for (int pass = 0; pass < 2; ++pass) {
    // load has already fixed the block up once. A second run must leave the same addresses and not
    // add the block's base to them again.
    if (pass == 1) ovEngineInitGeo(block);
    const uint32_t* table = ovEngineGetGeoMaterialTbl(block);
    // The bitmaps follow the table (five slots padded to eight) back to back, as written.
    size_t at = h->materialOffset + 4 * 8;
    for (size_t i = 0; i < std::size(files); ++i) {
      const std::vector<uint8_t>& f = files[i];
      if (f.empty()) {
        EXPECT_EQ(table[i], 0u) << "no bitmap";
        continue;
      }
      ASSERT_EQ(table[i], busAddr(bytes + at)) << i << " pass " << pass;
      const auto* bm = reinterpret_cast<const _FS_BITMAP*>(bytes + at);
      // The expected offsets come from the file's own bytes, because the header inside the block
      // has already been rewritten with bus addresses.
      _FS_BITMAP stored;
      std::memcpy(&stored, f.data(), 64);
      // In the file, pixdata counts from the end of the 64-byte header.
      const uint32_t pixels = busAddr(bytes + at + 64 + stored.pixdata);
      EXPECT_EQ(bm->pixdata, pixels) << i << " pass " << pass;
      if (stored.palettized) {
        // Two 4-bit pixels share a byte: 16 x 8 takes 64 bytes at 4 bits and 128 at 8 bits. The
        // palette follows directly, with four bytes a colour.
        const uint32_t size = stored.bitsPerPixel == 4 ? stored.width * stored.height / 2 : stored.width * stored.height;
        EXPECT_EQ(bm->coldata, pixels + size) << i << " pass " << pass;
        EXPECT_EQ(std::memcmp(busPtr(bm->coldata), f.data() + 64 + stored.pixdata + size, 4 * stored.numColors), 0)
            << "the palette itself";
      }
      EXPECT_EQ(std::memcmp(busPtr(bm->pixdata), f.data() + 64 + stored.pixdata, 16), 0) << "the pixels themselves";
      // A material without a bitmap skips this step, as it takes a table slot but no room in the
      // data.
      at += f.size();
    }
  }
  EXPECT_EQ(h->xref, busAddr(block));
}

// Writes one mesh in four variants and reads each back through the engine's accessors. The cube's
// 12 triangles and the tile's 2 give the 14 expected throughout.
TEST_F(GeoBlockTest, EveryBlockKindReadsBackAndTwoRunsWriteTheSameBytes) {
  GeoMesh mesh = geoCubeMesh(30);
  mesh.materials.push_back(geoTileMesh(10).materials[0]);  // a textured second material: two triangles more
  mesh.materials[1].bitmap = indexedFile(16, 16, 8, 0);
  _bone bone{};
  mesh.bones = {bone, bone, bone};
  // A position on the last bone shows that the whole bone array is found, not just its start.
  mesh.bones[2].globalPos = {1, 2, 3};
  struct Case {
    GeoBlockKind kind;
    bool lit, floats;
    // These bits must be set in geoType; further bits are allowed, since the check masks them out.
    uint16_t typeBits;
    float scale;
  };
  const Case cases[] = {{GeoBlockKind::kPlain, true, false, kGeoLitKind, 1.0f},
                        {GeoBlockKind::kPlain, false, true, kGeoLitKind | kGeoPreLitBit, 1.0f},
                        {GeoBlockKind::kStrips, false, false, kGeoStrips | kGeoSkeleton | kGeoPreLitBit, 1.0f / 16},
                        {GeoBlockKind::kStripsVu0, true, false, kGeoStripsVu0 | kGeoSkeleton, 1.0f / 16}};
  for (const Case& c : cases) {
    GeoMesh m = mesh;
    m.lit = c.lit;
    m.floats = c.floats;
    std::vector<uint8_t> first, second;
    std::string error;
    ASSERT_TRUE(geoWriteBlock(m, c.kind, first, &error)) << error;
    ASSERT_TRUE(geoWriteBlock(m, c.kind, second, &error)) << error;
    // Comparing whole files also covers padding, where bytes left unset could differ from run to
    // run.
    EXPECT_TRUE(first == second) << "two runs, the same bytes";
    EXPECT_TRUE(geoCheckBlock(first, &error)) << error;
    void* block = loadBytes(first);
    const auto* h = static_cast<const _FS_GEO_HEADER*>(block);
    EXPECT_EQ(h->geoType & c.typeBits, c.typeBits) << h->geoType;
    EXPECT_EQ(h->numMaterials, static_cast<int32_t>(m.materials.size()));
    EXPECT_EQ(h->numTriangles, 14);
    EXPECT_FLOAT_EQ(h->scaleXYZ, c.scale);
    EXPECT_FLOAT_EQ(h->bBox.corner[0][3], 1.0f);
    // The corners are searched for their extremes, so the check does not depend on their order.
    // The box stays at -30 to 30 even where scaleXYZ is 1/16, so it is not held in scaled units.
    float lo = 1e9f, hi = -1e9f;
    for (const auto& corner : h->bBox.corner)
      for (int k = 0; k < 3; ++k) {
        lo = std::min(lo, corner[k]);
        hi = std::max(hi, corner[k]);
      }
    EXPECT_FLOAT_EQ(lo, -30.0f);
    EXPECT_FLOAT_EQ(hi, 30.0f);
    _geo_skeleton sk{};
    const bool strips = c.kind != GeoBlockKind::kPlain;
    // The mesh has three bones in all cases, but a plain block offers no skeleton.
    EXPECT_EQ(ovEngineGetSkeleton(block, &sk), strips ? 1 : 0);
    if (strips) {
      ASSERT_EQ(sk.boneCount, 3u);
      EXPECT_FLOAT_EQ(sk.boneArray[2].globalPos.z, 3.0f);
    }
    const _FS_BITMAP* bm = geoMaterialBitmap(block, 1);
    ASSERT_NE(bm, nullptr);
    EXPECT_EQ(bm->width, 16u);
    // The cube's own material has no bitmap and must give null, not its neighbour's.
    EXPECT_EQ(geoMaterialBitmap(block, 0), nullptr);
    // The walk below follows the material layout of plain blocks, so strip blocks stop here.
    if (strips) continue;
    int32_t triangles = 0;
    uint8_t* at = geoFirstMaterial(block);
    for (int32_t i = 0; i < h->numMaterials; ++i) {
      const auto* tri = reinterpret_cast<const _FS_TRILIST_HEADER*>(at);
      triangles += tri->numTriangles;
      uint32_t qwc;
      std::memcpy(&qwc, at + 16, 4);
      // The word 16 bytes into a material counts the quadwords after its header, so the next
      // material lies that many times 16 bytes beyond the header. A wrong count would derail the
      // walk and spoil the sum.
      at += kGeoMaterialHeaderBytes + 16 * qwc;
    }
    EXPECT_EQ(triangles, 14) << "the materials' triangles add up";
  }
}

}  // namespace
