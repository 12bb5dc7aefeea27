/*
 * Turns a GeoMesh into the byte block the engine loads: header, bones for the strip kinds, one
 * packet per material, then the material table with its bitmaps. geoWriteBlock runs checkMesh
 * first, since the writers index bones and narrow numbers without testing them. writePlain or
 * writeStrips then cut each material into batches and encode these with putStream. They all append
 * to one byte vector, reserve room for headers and fill in sizes and offsets once these are known,
 * so the order of the appends is the file layout. geoCheckBlock tries a finished block on the
 * engine's own loader code.
 */
#include "tools/qmbuild/geo_writer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/base/heap.h"
#include "engine/geometry/geo_block.h"
#include "platform/libgraph/libgraph.h"
#include "platform/vu/geo_payload.h"

namespace {

// What one run of the vertex program gets. The vertices are pointers into the mesh, so a batch is
// usable only while the mesh stays alive and unchanged.
struct Batch {
  std::vector<const GeoVertex*> v;
  std::vector<std::pair<bool, uint32_t>> runs;  // strip?, vertex count
  uint32_t triangles = 0;
};

void put32(std::vector<uint8_t>& b, uint32_t w) {
  const size_t at = b.size();
  b.resize(at + 4);
  std::memcpy(&b[at], &w, 4);
}
void putF(std::vector<uint8_t>& b, float f) {
  uint32_t w;
  std::memcpy(&w, &f, 4);
  put32(b, w);
}
// Keeps the low 16 bits, low byte first: -2 becomes FE FF. A value out of range would wrap
// silently, which is why checkMesh limits positions and texture coordinates beforehand.
void put16(std::vector<uint8_t>& b, int32_t v) {
  const auto u = static_cast<uint16_t>(static_cast<int16_t>(v));
  b.push_back(static_cast<uint8_t>(u & 0xFF));
  b.push_back(static_cast<uint8_t>(u >> 8));
}
// Grows to the next multiple of 16 with zero bytes: 20 becomes 32, and 32 stays.
void padTo16(std::vector<uint8_t>& b) { b.resize((b.size() + 15) & ~size_t{15}); }
// Overwrites four bytes that must already be there; used to fill in reserved header fields.
void set32(std::vector<uint8_t>& b, size_t at, uint32_t w) { std::memcpy(&b[at], &w, 4); }

// Fixed point with 4096 for 1.0, so 0.5 becomes 2048. A signed 16-bit field therefore holds values
// just short of 8.
int32_t fixed(float v) { return static_cast<int32_t>(std::lround(v * 4096.0f)); }

// Cuts the material's runs into batches of <= n vertices and <= 16 runs (strips overlap by two).
std::vector<Batch> batches(const GeoMaterial& m, uint32_t maxVerts) {
  std::vector<Batch> out(1);
  auto room = [&](uint32_t need) {
    // A new batch is started when fewer than `need` vertices are free or when the tags are used
    // up, as each run costs one tag.
    if (out.back().v.size() + need > maxVerts || out.back().runs.size() == geo::kMaxTags) out.emplace_back();
  };
  for (const GeoRun& r : m.runs) {
    const uint32_t n = static_cast<uint32_t>(r.vertices.size());
    if (r.strip) {
      // A run of fewer than three vertices holds no triangle and leaves nothing behind.
      for (uint32_t start = 0; start + 2 < n;) {
        room(3);
        const uint32_t take = std::min<uint32_t>(n - start, maxVerts - static_cast<uint32_t>(out.back().v.size()));
        for (uint32_t i = 0; i < take; ++i) out.back().v.push_back(&r.vertices[start + i]);
        out.back().runs.emplace_back(true, take);
        out.back().triangles += take - 2;
        if (start + take >= n) break;
        // Steps back by two, because the next piece needs the last two vertices to go on with the
        // strip. With room for 10, a strip of 15 becomes pieces of 10 and 7 with 8 + 5 = 13
        // triangles, the same as uncut. A piece has at least three vertices, so the start always
        // moves on.
        start += take - 2;
      }
    } else {
      for (uint32_t start = 0; start + 2 < n;) {
        room(3);
        uint32_t take = std::min<uint32_t>(n - start, maxVerts - static_cast<uint32_t>(out.back().v.size()));
        // A list may be cut only between triangles: with 32 places free, 30 are used. At least
        // three are free and three are left at this point, so the result is never 0. One or two
        // spare vertices at the end of a run are dropped.
        take -= take % 3;
        for (uint32_t i = 0; i < take; ++i) out.back().v.push_back(&r.vertices[start + i]);
        out.back().runs.emplace_back(false, take);
        out.back().triangles += take / 3;
        start += take;
      }
    }
  }
  // Only the batch made at the start can be empty, so a material without triangles returns no
  // batches at all.
  if (out.back().v.empty()) out.pop_back();
  return out;
}

// How the vertices of a batch are written. `localSlot` is borrowed, must outlive the encoding and
// is null for unskinned blocks.
struct Encoding {
  bool floats;
  bool lit;
  bool skinned;
  float scale;
  const std::vector<uint8_t>* localSlot;  // skeleton bone -> palette slot (skinned)
};

uint32_t slotsOf(const GeoVertex& v, const Encoding& e) {
  if (!e.skinned) return 0;
  // Packs two palette slots into one number: slots 3 and 5 give 3 + 16 * 5 = 83. A palette has at
  // most 12 bones, so each slot fits in four bits.
  return (*e.localSlot)[v.boneA] + 16u * (*e.localSlot)[v.boneB];
}

// The vertex quadwords (V4-16: 8 bytes a vector).
void putVertex(std::vector<uint8_t>& b, const GeoVertex& v, const Encoding& e) {
  // The third vector is the normal with a 0 behind it for lit meshes, and the colour with its
  // alpha otherwise.
  const float third[4] = {e.lit ? v.normal[0] : v.rgba[0], e.lit ? v.normal[1] : v.rgba[1],
                          e.lit ? v.normal[2] : v.rgba[2], e.lit ? 0.0f : static_cast<float>(v.rgba[3])};
  // Both forms write three vectors of four values, 48 bytes as floats and 24 bytes as 16-bit
  // numbers; the unpack counts of 3 * n rely on that. The bone slots go in as an integer even
  // among floats.
  if (e.floats) {
    for (float p : v.pos) putF(b, p / e.scale);
    put32(b, slotsOf(v, e));
    putF(b, v.s);
    putF(b, v.t);
    putF(b, v.weight);
    putF(b, 0);
    for (float c : third) putF(b, c);
  } else {
    // Dividing by the scale gives whole steps: with 1/16 a position of 2.5 is stored as 40. The
    // scale in the header lets the reader undo this.
    for (float p : v.pos) put16(b, static_cast<int32_t>(std::lround(p / e.scale)));
    put16(b, static_cast<int32_t>(slotsOf(v, e)));
    put16(b, fixed(v.s));
    put16(b, fixed(v.t));
    put16(b, fixed(v.weight));
    put16(b, 0);
    // Normals are fixed point, but colours go in as plain integers, so 255 stays 255.
    for (int k = 0; k < 4; ++k) put16(b, e.lit ? (k < 3 ? fixed(third[k]) : 0) : static_cast<int32_t>(third[k]));
  }
}

// The batch stream: header and tags unpacked at TOPS, the vertices after them, the execute word.
// Returns the offsets of the geometry and of the execute word from the start of the stream.
std::pair<uint32_t, uint32_t> putStream(std::vector<uint8_t>& b, const Batch& batch, const Encoding& e,
                                        uint32_t materialIndex, bool textured, bool blended, uint32_t headerFlags) {
  const size_t start = b.size();
  const uint32_t g = static_cast<uint32_t>(batch.runs.size()), n = static_cast<uint32_t>(batch.v.size());
  // Unpacks one quadword of batch header and one per tag; the vertices are therefore placed at 1 +
  // g below.
  put32(b, geo::vifUnpackV4_32(1 + g, geo::kTopsRelative | 0));
  put32(b, geo::kBatch);
  put32(b, n);
  put32(b, g);
  put32(b, headerFlags);
  for (const auto& run : batch.runs) {
    // The GS primitive bits: 4 is a strip and 3 a list, 8 smooth shading, 16 texture, 64 blending,
    // 512 the second drawing context. Odd materials use the second context. A textured, unblended
    // strip in material 1 gets 4 + 8 + 16 + 512 = 540.
    const uint32_t prim = (run.first ? 4u : 3u) | 8u | (textured ? 16u : 0u) | (blended ? 64u : 0u) |
                          ((materialIndex & 1) ? 512u : 0u);
    const GsGifTag tag = gsGifTag(run.second, true, true, prim, 0, 3, geo::kTagRegs);
    put32(b, static_cast<uint32_t>(tag.lo));
    put32(b, static_cast<uint32_t>(tag.lo >> 32));
    put32(b, static_cast<uint32_t>(tag.hi));
    put32(b, static_cast<uint32_t>(tag.hi >> 32));
  }
  // The two NOPs fill the quadword up to the unpack word, so that the vertex data starts on a
  // 16-byte boundary. With one run the geometry offset is 48.
  put32(b, geo::kVifNop);
  put32(b, geo::kVifNop);
  put32(b, e.floats ? geo::vifUnpackV4_32(3 * n, geo::kTopsRelative | (1 + g))
                    : geo::vifUnpackV4_16(3 * n, geo::kTopsRelative | (1 + g)));
  const uint32_t geometry = static_cast<uint32_t>(b.size() - start);
  for (const GeoVertex* v : batch.v) putVertex(b, *v, e);
  padTo16(b);
  // Three zero words, which the VIF takes as NOPs, push the execute word to the end of its
  // quadword. One run of three 16-bit vertices ends at 48 + 72 = 120, is padded to 128, and the
  // execute word stands at 140.
  put32(b, 0);
  put32(b, 0);
  put32(b, 0);
  const uint32_t execute = static_cast<uint32_t>(b.size() - start);
  put32(b, geo::kVifMscnt);
  return {geometry, execute};
}

// Has to come before anything else is appended, as it sets the size of the vector to just the
// header. The writers pass 0 triangles and patch the real total in at byte 4.
void putHeader(std::vector<uint8_t>& b, uint16_t type, const GeoMesh& mesh, float scale, uint32_t triangles) {
  _FS_GEO_HEADER h{};
  h.geoType = type;
  h.numMeshes = 1;
  h.numTriangles = static_cast<int32_t>(triangles);
  h.numMaterials = static_cast<int32_t>(mesh.materials.size());
  h.scaleXYZ = scale;
  float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
  for (const GeoMaterial& m : mesh.materials)
    for (const GeoRun& r : m.runs)
      for (const GeoVertex& v : r.vertices)
        for (int k = 0; k < 3; ++k) {
          lo[k] = std::min(lo[k], v.pos[k]);
          hi[k] = std::max(hi[k], v.pos[k]);
        }
  // Corner order: (minX, minY, maxZ), (maxX, minY, maxZ), (maxX, minY, minZ), (minX, minY, minZ), then the same at maxY.
  const int xs[4] = {0, 1, 1, 0}, zs[4] = {1, 1, 0, 0};
  // The corner number picks the sides: corner 5 has 5 % 4 = 1, so maximum x and z, and is above 3,
  // so maximum y.
  for (int c = 0; c < 8; ++c) {
    h.bBox.corner[c][0] = xs[c % 4] ? hi[0] : lo[0];
    h.bBox.corner[c][1] = c < 4 ? lo[1] : hi[1];
    h.bBox.corner[c][2] = zs[c % 4] ? hi[2] : lo[2];
    h.bBox.corner[c][3] = 1.0f;
  }
  b.resize(sizeof h);
  std::memcpy(b.data(), &h, sizeof h);
}

void putMaterialTable(std::vector<uint8_t>& b, const GeoMesh& mesh) {
  padTo16(b);
  // The table must be aligned before its offset is recorded, or the header would point at the
  // padding.
  set32(b, 12, static_cast<uint32_t>(b.size()));  // materialOffset
  // One word per material, rounded up to four so that the table is whole quadwords: 5 materials
  // take 8 words. A word is 1 when that material has a bitmap; the bitmaps follow in material
  // order, and a material without one adds nothing.
  const size_t slots = (mesh.materials.size() + 3) & ~size_t{3};
  for (size_t i = 0; i < slots; ++i) put32(b, i < mesh.materials.size() && !mesh.materials[i].bitmap.empty() ? 1 : 0);
  for (const GeoMaterial& m : mesh.materials) {
    b.insert(b.end(), m.bitmap.begin(), m.bitmap.end());
    padTo16(b);
  }
}

bool checkMesh(const GeoMesh& mesh, GeoBlockKind kind, std::string* error) {
  auto fail = [&](const char* why) {
    if (error) *error = why;
    return false;
  };
  if (mesh.materials.empty()) return fail("a mesh needs a material");
  const bool strips = kind != GeoBlockKind::kPlain;
  if (strips && (mesh.bones.empty() || mesh.bones.size() > kGeoMaxBones)) return fail("strip blocks need 1 to 38 bones");
  // Must be the same scale the writers use. With 1/16 the 16-bit limit of 32767 steps lets
  // positions reach just under 2048.
  const float scale = strips ? 1.0f / 16.0f : 1.0f;
  for (const GeoMaterial& m : mesh.materials) {
    if (!m.bitmap.empty() && (m.bitmap.size() < 64 || m.bitmap.size() % 16 != 0))
      return fail("a material's graphics file is not whole quadwords");
    for (const GeoRun& r : m.runs)
      for (const GeoVertex& v : r.vertices) {
        if (strips && (v.boneA >= mesh.bones.size() || v.boneB >= mesh.bones.size()))
          return fail("a vertex names a bone the skeleton lacks");
        // The comparison is negated so that a NaN, which fails every comparison, is turned down
        // too.
        for (float p : v.pos)  // float vertices have no 16-bit limit, but must be finite
          if (!(std::fabs(p / scale) < (mesh.floats ? 3.0e38f : 32767.0f)))
            return fail("a position outside the 16-bit range");
        // 7.9 * 4096 is about 32358 and still fits in 16 bits; 8.0 would be 32768 and wrap.
        if (!mesh.floats && (std::fabs(v.s) >= 7.9f || std::fabs(v.t) >= 7.9f))
          return fail("texture coordinates outside the 16-bit range");
      }
  }
  return true;
}

bool writePlain(const GeoMesh& mesh, std::vector<uint8_t>& b, std::string* error) {
  const Encoding e{mesh.floats, mesh.lit, false, 1.0f, nullptr};
  uint32_t triangles = 0;
  putHeader(b, static_cast<uint16_t>(kGeoLitKind | (mesh.lit ? 0 : kGeoPreLitBit)), mesh, 1.0f, 0);
  for (size_t i = 0; i < mesh.materials.size(); ++i) {
    const GeoMaterial& m = mesh.materials[i];
    const std::vector<Batch> parts = batches(m, geo::kMaxVerts);
    const size_t at = b.size();
    // Room for the material header, whose counts and packet size are known only after the batches
    // are written.
    b.resize(at + kGeoMaterialHeaderBytes);
    uint32_t tris = 0, verts = 0;
    for (const Batch& batch : parts) {
      const size_t rec = b.size();
      b.resize(rec + 16);
      const auto [geometry, execute] =
          putStream(b, batch, e, static_cast<uint32_t>(i), !m.bitmap.empty(), m.blended, mesh.floats ? geo::kFlagFloat : 0);
      padTo16(b);
      // The record in front of each stream holds the stream's padded size without the record
      // itself, then the offsets of the geometry and the execute word from the stream's start.
      set32(b, rec, static_cast<uint32_t>(b.size() - rec - 16));
      set32(b, rec + 4, geometry);
      set32(b, rec + 8, execute);
      tris += batch.triangles;
      verts += static_cast<uint32_t>(batch.v.size());
    }
    const _FS_TRILIST_HEADER tri{static_cast<int32_t>(i), static_cast<int32_t>(tris), static_cast<int32_t>(parts.size()),
                                 static_cast<int32_t>(verts)};
    std::memcpy(&b[at], &tri, sizeof tri);
    // Counts everything behind the material header, records included, in quadwords, and is refused
    // above 16 bits.
    const uint32_t qwc = static_cast<uint32_t>((b.size() - at - kGeoMaterialHeaderBytes) / 16);
    if (qwc > 0xFFFF || parts.empty()) {
      if (error) *error = parts.empty() ? "a material without triangles" : "a material packet over 65535 quadwords";
      return false;
    }
    set32(b, at + 16, qwc);
    triangles += tris;
  }
  set32(b, 4, triangles);
  putMaterialTable(b, mesh);
  return true;
}

bool writeStrips(const GeoMesh& mesh, bool vu0, std::vector<uint8_t>& b, std::string* error) {
  const float scale = 1.0f / 16.0f;
  const uint16_t type = static_cast<uint16_t>((vu0 ? kGeoStripsVu0 : kGeoStrips) | kGeoSkeleton |
                                              (mesh.lit || vu0 ? 0 : kGeoPreLitBit) | kGeoLitKind);
  putHeader(b, type, mesh, scale, 0);
  put32(b, static_cast<uint32_t>(mesh.bones.size()));
  put32(b, 0);
  put32(b, 0);
  put32(b, 0);
  for (const _bone& bone : mesh.bones) {
    // The bones go in as raw memory, so the layout of _bone is the file format.
    const auto* p = reinterpret_cast<const uint8_t*>(&bone);
    b.insert(b.end(), p, p + sizeof bone);
  }
  uint32_t triangles = 0;
  // The VU0 kind is written as lit whatever the mesh says; the type bits above follow the same
  // rule.
  const bool lit = mesh.lit || vu0;
  for (size_t i = 0; i < mesh.materials.size(); ++i) {
    const GeoMaterial& m = mesh.materials[i];
    const std::vector<Batch> parts = batches(m, vu0 ? geo::kMaxVu0Verts : geo::kMaxVerts);
    // Groups: consecutive batches while their bones fit in a palette of 12.
    std::vector<std::vector<const Batch*>> groups;
    std::vector<std::vector<uint8_t>> groupBones;
    for (const Batch& batch : parts) {
      std::vector<uint8_t> used;
      for (const GeoVertex* v : batch.v)
        for (uint8_t bone : {v->boneA, v->boneB})
          if (std::find(used.begin(), used.end(), bone) == used.end()) used.push_back(bone);
      if (used.size() > geo::kPaletteBones) {
        if (error) *error = "a batch uses more than 12 bones";
        return false;
      }
      // Tries the batch's bones together with those of the last group. Bones 0 to 7 followed by 6
      // to 11 make 12 and share a group; a batch that then needs bone 12 would make 13 and starts
      // a new group with just its own bones.
      std::vector<uint8_t> merged = groups.empty() ? std::vector<uint8_t>{} : groupBones.back();
      for (uint8_t bone : used)
        if (std::find(merged.begin(), merged.end(), bone) == merged.end()) merged.push_back(bone);
      if (groups.empty() || merged.size() > geo::kPaletteBones) {
        groups.emplace_back();
        groupBones.push_back(used);
      } else {
        groupBones.back() = merged;
      }
      groups.back().push_back(&batch);
    }
    const size_t at = b.size();
    b.resize(at + 16);
    uint32_t tris = 0, verts = 0;
    for (size_t gi = 0; gi < groups.size(); ++gi) {
      // Turns skeleton bones into slots of this group's palette. Bones outside the group keep 0,
      // but none of the group's vertices name them.
      std::vector<uint8_t> local(mesh.bones.size(), 0);
      for (size_t k = 0; k < groupBones[gi].size(); ++k) local[groupBones[gi][k]] = static_cast<uint8_t>(k);
      const Encoding e{vu0 || mesh.floats, lit, true, scale, &local};
      for (size_t si = 0; si < groups[gi].size(); ++si) {
        const Batch& batch = *groups[gi][si];
        const uint32_t n = static_cast<uint32_t>(batch.v.size());
        const size_t rec = b.size();
        b.resize(rec + 16);
        // Only the first batch of a group carries the palette: batch count, bone count, then the
        // bones. Five bones take 4 + 10 = 14 bytes, padded to 16.
        if (si == 0) {
          b.push_back(static_cast<uint8_t>(groups[gi].size() & 0xFF));
          b.push_back(static_cast<uint8_t>(groups[gi].size() >> 8));
          b.push_back(static_cast<uint8_t>(groupBones[gi].size()));
          b.push_back(0);
          for (uint8_t bone : groupBones[gi]) put16(b, bone);
          padTo16(b);
        }
        const size_t geometry = b.size();
        put32(b, 0);
        put32(b, 0);
        put32(b, 0);
        put32(b, geo::vifItop(n));
        // The VU0 kind holds its vertices twice, here for the deform program and again in the
        // stream below. This unpack is always 32-bit, which fits because the encoding above forces
        // floats for this kind.
        if (vu0) {  // VU0's part: the bind pose to 144, then the deform program
          put32(b, 0);
          put32(b, 0);
          put32(b, 0);
          put32(b, geo::vifUnpackV4_32(3 * n, geo::kVu0BindPose));
          for (const GeoVertex* v : batch.v) putVertex(b, *v, e);
          put32(b, geo::kVifMscal0);
          put32(b, 0);
          put32(b, 0);
          put32(b, 0);
        }
        const size_t second = b.size();
        const Encoding se{e.floats, lit, true, scale, &local};
        putStream(b, batch, se, static_cast<uint32_t>(i), !m.bitmap.empty(), m.blended,
                  (se.floats ? geo::kFlagFloat : 0) | (vu0 ? 0 : geo::kFlagSkinned));
        padTo16(b);
        // The record holds the total size without itself, the start of the first part, which lies
        // behind any palette, and the sizes of the two parts.
        set32(b, rec, static_cast<uint32_t>(b.size() - rec - 16));
        set32(b, rec + 4, static_cast<uint32_t>(geometry - rec - 16));
        set32(b, rec + 8, static_cast<uint32_t>(second - geometry));
        set32(b, rec + 12, static_cast<uint32_t>(b.size() - second));
        tris += batch.triangles;
        verts += n;
      }
    }
    // The third field counts groups here, where writePlain puts the number of batches.
    const _FS_TRILIST_HEADER tri{static_cast<int32_t>(i), static_cast<int32_t>(tris),
                                 static_cast<int32_t>(groups.size()), static_cast<int32_t>(verts)};
    std::memcpy(&b[at], &tri, sizeof tri);
    triangles += tris;
  }
  set32(b, 4, triangles);
  putMaterialTable(b, mesh);
  return true;
}

}  // namespace

bool geoWriteBlock(const GeoMesh& mesh, GeoBlockKind kind, std::vector<uint8_t>& out, std::string* error) {
  if (!checkMesh(mesh, kind, error)) return false;
  std::vector<uint8_t> b;
  const bool ok = kind == GeoBlockKind::kPlain ? writePlain(mesh, b, error)
                                               : writeStrips(mesh, kind == GeoBlockKind::kStripsVu0, b, error);
  if (!ok) return false;
  // The caller's vector is replaced only on success; after a failure it still has its old
  // contents.
  out = std::move(b);
  return true;
}

bool geoCheckBlock(const std::vector<uint8_t>& block, std::string* error) {
  // Works on a copy because the fix-up changes the block in place. The first validation guards the
  // fix-up from a malformed block, and the one after it shows that a fixed-up block still passes.
  auto* copy = static_cast<uint8_t*>(x_fn_malloc(static_cast<int>(block.size()), "geo check", 0));
  if (copy == nullptr) {
    if (error) *error = "no memory for the check";
    return false;
  }
  std::memcpy(copy, block.data(), block.size());
  bool ok = geoValidate(copy, block.size());
  if (ok) {
    ovEngineInitGeo(copy);
    ovEngineInitGeo(copy);  // a second fix-up changes nothing
    ok = geoValidate(copy, block.size());
  }
  x_free(copy);
  if (!ok && error) *error = "the block does not pass geoValidate";
  return ok;
}

GeoMesh geoCubeMesh(float h) {
  GeoMesh mesh;
  mesh.lit = true;
  GeoMaterial m;
  GeoRun run;
  // Each face: normal, two in-plane axes; corners c = n h + (+-u +-v) h.
  const float faces[6][3][3] = {{{0, 0, -1}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}},
                                {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
                                {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},   {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}}};
  // Two triangles a face, so the cube has 36 vertices in a plain list. `h` is half an edge: the
  // first face's first corner is (-1, -1, -1) * h.
  const float corners[6][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, -1}, {1, 1}, {-1, 1}};
  for (const auto& f : faces) {
    for (const auto& c : corners) {
      GeoVertex v{};
      for (int k = 0; k < 3; ++k) {
        v.pos[k] = (f[0][k] + c[0] * f[1][k] + c[1] * f[2][k]) * h;
        v.normal[k] = f[0][k];
      }
      run.vertices.push_back(v);
    }
  }
  m.runs.push_back(run);
  mesh.materials.push_back(m);
  return mesh;
}

GeoMesh geoTileMesh(float h) {
  GeoMesh mesh;
  GeoMaterial m;
  GeoRun run;
  run.strip = true;
  // The zigzag order matters for a strip: vertices 0, 1, 2 and 1, 2, 3 together cover the square
  // from -h to h.
  const float xy[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
  for (const auto& c : xy) {
    GeoVertex v{};
    v.pos[0] = c[0] * h;
    v.pos[1] = c[1] * h;
    v.pos[2] = 0;
    run.vertices.push_back(v);
  }
  m.runs.push_back(run);
  mesh.materials.push_back(m);
  return mesh;
}
