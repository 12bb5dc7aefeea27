// Geometry throughput: vertices a second from a DMA chain on channel 1,
// through VIF1 into a geometry program (vuPreLit16, vuLit16,
// vuPreLitTClip16, vu1VertexCacheMicroCode), up to the GS: both drawing
// contexts have an empty scissor rectangle, so the program transforms,
// shades and packs every vertex and then leaves out every triangle, none
// covering a pixel, and nothing reaches the GS. Each case
// is set against a bare loop that does the same transform, lighting,
// skinning or outcode test and the same GIF packing on vertices already
// decoded to floats. The blocks come from qmbuild's writer: 16 strips of 80
// vertices (1,280 a draw, one batch a strip), pre-lit or lit, plain or
// skinned between two bones, all in view.
//
// Before timing, each case draws once with a full-screen scissor (pixels must
// be written) and once with the empty one (no primitive, no pixel), so the
// figures are known to come from a pipeline that draws. The closing table
// gives both rates and pipeline / loop (vuPreLit16 aims at 0.3 or more).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/frame/microcode.h"
#include "engine/geometry/geo_block.h"
#include "platform/dma/dma.h"
#include "platform/gs/gs.h"
#include "platform/kernel/bus.h"
#include "platform/vu/geo_payload.h"
#include "platform/vu/geo_programs.h"
#include "platform/vu/vif.h"
#include "platform/vu/vu.h"
#include "tools/qmbuild/geo_writer.h"

namespace {

constexpr int kStrips = 16, kColumns = 40, kStripVerts = 2 * kColumns;  // 80: one batch a strip
constexpr int64_t kVertices = int64_t{kStrips} * kStripVerts;
constexpr float kFocal = 500, kDistance = 500, kDepthScale = 500 * 65536.0f, kNear = 10, kFar = 10000;

enum Case { kPreLit, kLit, kPreLitTClip, kVertexCache, kCases };
const char* const kNames[kCases] = {"vuPreLit16", "vuLit16", "vuPreLitTClip16", "vu1VertexCacheMicroCode"};
const _ov_vu_program* program(int c) {
  switch (c) {
    case kPreLit: return &vuPreLit16;
    case kLit: return &vuLit16;
    case kPreLitTClip: return &vuPreLitTClip16;
    default: return &vu1VertexCacheMicroCode;
  }
}

using Matrix = float[4][4];

// The matrices of one draw: the grid 500 units ahead of an identity camera.
struct Matrices {
  Matrix l2s{}, l2c{}, light{}, colour{};
  Matrix palette[2]{};
};

Matrices drawMatrices(float paletteScale) {
  Matrices m;
  // Local-to-screen: screen centre 2048, w = view depth, depth = kDepthScale / w after the divide.
  m.l2s[0][0] = kFocal;
  m.l2s[1][1] = kFocal;
  m.l2s[2][0] = m.l2s[2][1] = 2048;
  m.l2s[2][3] = 1;
  m.l2s[3][0] = m.l2s[3][1] = 2048 * kDistance;
  m.l2s[3][2] = kDepthScale;
  m.l2s[3][3] = kDistance;
  // Local-to-clip: the 640 x 448 view and near / far planes mapped to -w..w.
  const float a = (kFar + kNear) / (kFar - kNear), b = -2 * kFar * kNear / (kFar - kNear);
  m.l2c[0][0] = kFocal / 320;
  m.l2c[1][1] = kFocal / 224;
  m.l2c[2][2] = a;
  m.l2c[2][3] = 1;
  m.l2c[3][2] = kDistance * a + b;
  m.l2c[3][3] = kDistance;
  // Light directions in the columns (the third without direction); colours in rows 0-2, ambient row 3.
  const float dirs[2][3] = {{0.48f, 0.6f, -0.64f}, {-0.6f, 0.0f, -0.8f}};
  for (int l = 0; l < 2; ++l)
    for (int r = 0; r < 3; ++r) m.light[r][l] = dirs[l][r];
  const float colours[4][3] = {{120, 90, 60}, {30, 40, 80}, {0, 0, 0}, {20, 20, 20}};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 3; ++c) m.colour[r][c] = colours[r][c];
  // Two bones: stored units to model units, the second a little lower.
  for (Matrix& p : m.palette) {
    for (int k = 0; k < 3; ++k) p[k][k] = paletteScale;
    p[3][3] = 1;
  }
  m.palette[1][3][1] = 6;
  return m;
}

// 16 strips of 80 vertices across x -195..195, y -120..120, facing the camera.
GeoMesh gridMesh(bool lit, bool skinned) {
  GeoMesh mesh;
  mesh.lit = lit;
  GeoMaterial material;
  for (int r = 0; r < kStrips; ++r) {
    GeoRun run;
    run.strip = true;
    for (int c = 0; c < kColumns; ++c) {
      for (int k = 0; k < 2; ++k) {
        GeoVertex v;
        v.pos[0] = static_cast<float>(-195 + 10 * c);
        v.pos[1] = static_cast<float>(-120 + 15 * (r + k));
        v.pos[2] = 0;
        v.s = static_cast<float>(c) / kColumns;
        v.t = static_cast<float>(r + k) / kStrips;
        v.rgba[0] = static_cast<uint8_t>(6 * c);
        v.rgba[1] = static_cast<uint8_t>(15 * r);
        v.rgba[2] = 200;
        const float n[3] = {0.3f, 0.4f, -0.866f};
        std::memcpy(v.normal, n, sizeof n);
        if (skinned) {
          v.boneA = 0;
          v.boneB = 1;
          v.weight = static_cast<float>(c) / (kColumns - 1);
        }
        run.vertices.push_back(v);
      }
    }
    material.runs.push_back(run);
  }
  mesh.materials.push_back(material);
  if (skinned) mesh.bones.resize(2);
  return mesh;
}

// ---- The pipeline: a block in static memory (console-addressable), its chain and records.

// Non-boned view record: FLUSHE, UNPACK of 20 quadwords to 0; L2S, L2C, C2S, light, colour; MSCAL 0.
struct alignas(16) ViewRecord {
  uint32_t head[4];
  Matrix m[5];
  uint32_t tail[4];
};
static_assert(sizeof(ViewRecord) == 22 * 16);
// Boned view record: FLUSHE, UNPACK of 60 quadwords to 0; L2S, light, colour, 12 palette matrices; MSCAL 0.
struct alignas(16) BonedRecord {
  uint32_t head[4];
  Matrix m[3];
  Matrix palette[12];
  uint32_t tail[4];
};
static_assert(sizeof(BonedRecord) == 62 * 16);

constexpr size_t kBlockBytes = 256 * 1024;
alignas(16) uint8_t g_blocks[kCases][kBlockBytes];
alignas(16) _sceDmaTag g_chains[kCases][256];
ViewRecord g_views[kCases];
BonedRecord g_boned[kCases];

void setMatrix(Matrix& to, const Matrix& from) { std::memcpy(to, from, sizeof(Matrix)); }

_sceDmaTag refTag(const void* data, uint32_t qwc, uint32_t vif0 = 0) {
  return {static_cast<uint16_t>(qwc), 0, kDmaRef, busAddr(data), {vif0, 0}};
}

// Builds the case's block and chain as the engine's plain and skinned-strip draws queue them;
// the chain's first tag, or null with a reason.
const _sceDmaTag* buildChain(int c, std::string* error) {
  const bool strips = c == kVertexCache;
  std::vector<uint8_t> bytes;
  if (!geoWriteBlock(gridMesh(c == kLit, strips), strips ? GeoBlockKind::kStrips : GeoBlockKind::kPlain, bytes,
                     error))
    return nullptr;
  if (bytes.size() > kBlockBytes) {
    *error = "block too large for its buffer";
    return nullptr;
  }
  uint8_t* block = g_blocks[c];
  std::memcpy(block, bytes.data(), bytes.size());
  if (!geoValidate(block, bytes.size())) {
    *error = "the block does not validate";
    return nullptr;
  }
  ovEngineInitGeo(block);
  const Matrices mx = drawMatrices(strips ? 1.0f / 16 : 1.0f);
  _sceDmaTag* chain = g_chains[c];
  int n = 0;
  uint8_t* at = geoFirstMaterial(block);
  if (!strips) {
    ViewRecord& v = g_views[c];
    const uint32_t head[4] = {geo::kVifFlushe, 0, 0, geo::vifUnpackV4_32(20, 0)}, tail[4] = {0, 0, 0, geo::kVifMscal0};
    std::memcpy(v.head, head, 16);
    std::memcpy(v.tail, tail, 16);
    setMatrix(v.m[0], mx.l2s);
    setMatrix(v.m[1], mx.l2c);
    std::memset(v.m[2], 0, sizeof(Matrix));
    setMatrix(v.m[3], mx.light);
    setMatrix(v.m[4], mx.colour);
    chain[n++] = refTag(&v, 22);
    uint32_t qwc;
    std::memcpy(&qwc, at + 16, 4);
    chain[n++] = refTag(at + kGeoMaterialHeaderBytes, qwc, geo::kVifFlushe);
  } else {
    // Per material: its groups; per group a boned record, then each sub-packet's two parts.
    BonedRecord& v = g_boned[c];
    const uint32_t head[4] = {geo::kVifFlushe, 0, 0, geo::vifUnpackV4_32(60, 0)}, tail[4] = {0, 0, 0, geo::kVifMscal0};
    std::memcpy(v.head, head, 16);
    std::memcpy(v.tail, tail, 16);
    setMatrix(v.m[0], mx.l2s);
    setMatrix(v.m[1], mx.light);
    setMatrix(v.m[2], mx.colour);
    for (int b = 0; b < 12; ++b) setMatrix(v.palette[b], mx.palette[b < 2 ? b : 0]);
    const auto* h = reinterpret_cast<const _FS_GEO_HEADER*>(block);
    for (int32_t i = 0; i < h->numMaterials; ++i) {
      const auto* tri = reinterpret_cast<const _FS_TRILIST_HEADER*>(at);
      uint8_t* rec = at + 16;
      for (int32_t g = 0; g < tri->numPackets; ++g) {
        uint16_t counts[2];
        std::memcpy(counts, rec + 16, 4);
        chain[n++] = refTag(&v, 62);
        for (uint32_t k = 0; k < counts[0]; ++k) {
          const auto* info = reinterpret_cast<const _FS_SUBPACKETINFO*>(rec);
          uint8_t* geometry = rec + 16 + info->offsetToSubPacketGeometry;
          chain[n++] = refTag(geometry, static_cast<uint32_t>(info->offsetToExecuteVifCommand) / 16);
          chain[n++] = refTag(geometry + info->offsetToExecuteVifCommand, static_cast<uint32_t>(info->pad2) / 16);
          rec += 16 + info->offsetToNextSubPacket;
          if (n + 3 > 256) {
            *error = "chain table too small";
            return nullptr;
          }
        }
      }
      at = rec;
    }
  }
  chain[n - 1].id = kDmaRefe;
  return chain;
}

void setScissor(bool empty) {
  const uint64_t full = uint64_t{639} << 16 | uint64_t{447} << 48;
  const uint64_t none = 2047 | uint64_t{2047} << 32;  // X0 > X1 and Y0 > Y1: no pixel passes
  for (uint32_t k = 0; k < 2; ++k) gsWriteRegister(GS_SCISSOR_1 + k, empty ? none : full);
}

struct Drawn {
  uint32_t primitives = 0;
  uint64_t pixels = 0;
};
Drawn drawLogged(const _sceDmaTag* chain) {
  gsLogClear();
  gsLogEnable(true);
  sceDmaSend(sceDmaGetChan(1), busAddr(chain));
  gsLogEnable(false);
  Drawn d;
  for (uint32_t i = 0; i < gsLogCount(); ++i) {
    if (gsLogEntries()[i].kind != kGsLogPrimitive) continue;
    ++d.primitives;
    d.pixels += gsLogEntries()[i].pixels;
  }
  gsLogClear();
  return d;
}

// Fresh units, the case's program loaded, a discarding GS; the chain checked to draw. Null with a reason.
const _sceDmaTag* preparePipeline(int c, Drawn* drawn, std::string* error) {
  static const bool registered = [] {
    geoRegisterPrograms();
    return true;
  }();
  (void)registered;
  gsReset();
  vifReset(1);
  vuReset(1);
  sceDmaChan* chan = sceDmaGetChan(1);
  chan->chcr |= kDmaChcrTte;
  sceDmaSend(chan, busAddr(program(c)));
  for (uint32_t k = 0; k < 2; ++k) {
    gsWriteRegister(GS_FRAME_1 + k, uint64_t{10} << 16);  // page 0, 640 wide
    gsWriteRegister(GS_XYOFFSET_1 + k, uint64_t{1728 * 16} | uint64_t{1824 * 16} << 32);
  }
  const _sceDmaTag* chain = buildChain(c, error);
  if (chain == nullptr) return nullptr;
  setScissor(false);
  const Drawn shown = drawLogged(chain);
  setScissor(true);
  const Drawn discarded = drawLogged(chain);
  if (shown.pixels == 0 || shown.primitives == 0) {
    *error = "the chain draws nothing";
    return nullptr;
  }
  if (discarded.pixels != 0 || discarded.primitives != 0) {
    *error = "the program sends triangles that cover no pixel";
    return nullptr;
  }
  *drawn = shown;
  return chain;
}

void BM_Pipeline(benchmark::State& state) {
  const int c = static_cast<int>(state.range(0));
  Drawn drawn;
  std::string error;
  const _sceDmaTag* chain = preparePipeline(c, &drawn, &error);
  if (chain == nullptr) {
    state.SkipWithError(error.c_str());
    return;
  }
  sceDmaChan* chan = sceDmaGetChan(1);
  const uint32_t addr = busAddr(chain);
  for (auto _ : state) sceDmaSend(chan, addr);
  state.SetItemsProcessed(state.iterations() * kVertices);
  state.counters["primitives"] = drawn.primitives;
  state.SetLabel(kNames[c]);
}
BENCHMARK(BM_Pipeline)->DenseRange(0, kCases - 1)->Unit(benchmark::kMicrosecond);

// ---- The bare loop: the same work on decoded floats, written straight to a GIF packet.

struct FloatVertex {
  float p[3];
  float s, t, wb;
  float c[3];  // colour (r, g, b; alpha apart) or normal
  float alpha;
};

struct Shaded {
  float screen[4];
  float clip[4];
  float st[2];
  float rgba[4];
  uint32_t outcode;
};

std::vector<FloatVertex> decoded(int c) {
  const GeoMesh mesh = gridMesh(c == kLit, c == kVertexCache);
  std::vector<FloatVertex> out;
  for (const GeoRun& run : mesh.materials[0].runs)
    for (const GeoVertex& v : run.vertices) {
      FloatVertex f{};
      std::memcpy(f.p, v.pos, sizeof f.p);
      f.s = v.s;
      f.t = v.t;
      f.wb = v.weight;
      for (int k = 0; k < 3; ++k) f.c[k] = c == kLit ? v.normal[k] : v.rgba[k];
      f.alpha = v.rgba[3];
      out.push_back(f);
    }
  return out;
}

inline void transform(const float p[3], const Matrix& m, float out[4]) {
  for (int k = 0; k < 4; ++k) out[k] = p[0] * m[0][k] + p[1] * m[1][k] + p[2] * m[2][k] + m[3][k];
}
inline float colourClamp(float v) { return v > 0 ? (v >= 255 ? 255 : std::floor(v)) : 0; }
inline uint32_t toFixed4(float v) {
  const float f = v * 16;
  return f > 0 ? (f >= 65535 ? 0xFFFF : static_cast<uint32_t>(f)) : 0;
}
inline uint32_t toDepth(float v) { return v > 0 ? (v >= 16777215.0f ? 0xFFFFFF : static_cast<uint32_t>(v)) : 0; }
inline uint32_t outcodeOf(const float c[4]) {
  return (c[0] > c[3]) | (c[0] < -c[3]) << 1 | (c[1] > c[3]) << 2 | (c[1] < -c[3]) << 3 | (c[2] > c[3]) << 4 |
         (c[2] < -c[3]) << 5;
}

template <int C>
inline void shadeVertex(const FloatVertex& v, const Matrices& mx, Shaded& o) {
  float p[3] = {v.p[0], v.p[1], v.p[2]};
  if constexpr (C == kVertexCache) {
    float a[4], b[4];
    transform(p, mx.palette[0], a);
    transform(p, mx.palette[1], b);
    for (int k = 0; k < 3; ++k) p[k] = (1 - v.wb) * a[k] + v.wb * b[k];
  }
  transform(p, mx.l2s, o.screen);
  if constexpr (C == kPreLitTClip) {
    transform(p, mx.l2c, o.clip);
    o.outcode = outcodeOf(o.clip);
  }
  o.st[0] = v.s;
  o.st[1] = v.t;
  if constexpr (C == kLit) {
    float cosines[3];
    for (int l = 0; l < 3; ++l)
      cosines[l] = std::fmax(0.0f, v.c[0] * mx.light[0][l] + v.c[1] * mx.light[1][l] + v.c[2] * mx.light[2][l]);
    for (int k = 0; k < 3; ++k)
      o.rgba[k] = colourClamp(mx.colour[3][k] + cosines[0] * mx.colour[0][k] + cosines[1] * mx.colour[1][k] +
                              cosines[2] * mx.colour[2][k]);
    o.rgba[3] = 128;
  } else {
    for (int k = 0; k < 3; ++k) o.rgba[k] = colourClamp(v.c[k]);
    o.rgba[3] = colourClamp(v.alpha);
  }
}

// ST/Q, RGBA, XYZ2 (ADC for a strip's first two) as three quadwords.
inline uint32_t* pack(const Shaded& v, bool adc, uint32_t* out) {
  const float q = v.screen[3] > 0 ? 1 / v.screen[3] : 0;
  const float st[4] = {v.st[0] * q, v.st[1] * q, q, 0};
  std::memcpy(out, st, 16);
  for (int k = 0; k < 4; ++k) out[4 + k] = static_cast<uint32_t>(v.rgba[k]);
  out[8] = toFixed4(v.screen[0] * q);
  out[9] = toFixed4(v.screen[1] * q);
  out[10] = toDepth(v.screen[2] * q);
  out[11] = adc ? 0x8000u : 0u;
  return out + 12;
}

alignas(16) uint32_t g_packet[4 * (1 + 3 * 3 * kStripVerts)];

template <int C>
void bareDraw(const std::vector<FloatVertex>& vertices, const Matrices& mx) {
  Shaded shaded[kStripVerts];
  for (int s = 0; s < kStrips; ++s) {
    const FloatVertex* strip = vertices.data() + s * kStripVerts;
    uint32_t* out = g_packet + 4;
    if constexpr (C == kPreLitTClip) {  // outcodes per vertex; the inside triangles as a list
      for (int i = 0; i < kStripVerts; ++i) shadeVertex<C>(strip[i], mx, shaded[i]);
      for (int i = 2; i < kStripVerts; ++i) {
        if ((shaded[i - 2].outcode | shaded[i - 1].outcode | shaded[i].outcode) != 0) continue;
        for (int k = 2; k >= 0; --k) out = pack(shaded[i - k], false, out);
      }
    } else {  // a strip stays a strip
      for (int i = 0; i < kStripVerts; ++i) {
        shadeVertex<C>(strip[i], mx, shaded[0]);
        out = pack(shaded[0], i < 2 || !(shaded[0].screen[3] > 0), out);
      }
    }
    const uint64_t nloop = static_cast<uint64_t>(out - g_packet - 4) / 12;
    const uint64_t tag[2] = {nloop | uint64_t{1} << 15 | uint64_t{1} << 46 | uint64_t{C == kPreLitTClip ? 3u : 4u} << 47 |
                                 uint64_t{3} << 60,
                             geo::kTagRegs};
    std::memcpy(g_packet, tag, 16);
    benchmark::ClobberMemory();
  }
}

void BM_BareLoop(benchmark::State& state) {
  const int c = static_cast<int>(state.range(0));
  const std::vector<FloatVertex> vertices = decoded(c);
  const Matrices mx = drawMatrices(1.0f);
  void (*draw)(const std::vector<FloatVertex>&, const Matrices&) =
      c == kPreLit ? bareDraw<kPreLit>
                   : (c == kLit ? bareDraw<kLit> : (c == kPreLitTClip ? bareDraw<kPreLitTClip> : bareDraw<kVertexCache>));
  for (auto _ : state) draw(vertices, mx);
  state.SetItemsProcessed(state.iterations() * kVertices);
  state.SetLabel(kNames[c]);
}
BENCHMARK(BM_BareLoop)->DenseRange(0, kCases - 1)->Unit(benchmark::kMicrosecond);

// Keeps each run's time per iteration so the closing table can divide them.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      if (r.run_type != Run::RT_Iteration || r.iterations == 0 || r.error_occurred) continue;
      seconds_[r.benchmark_name()] = r.real_accumulated_time / static_cast<double>(r.iterations);
    }
  }
  void summary() const {
    std::printf("\n%-26s %16s %16s %8s\n", "program", "pipeline vert/s", "bare loop vert/s", "ratio");
    for (int c = 0; c < kCases; ++c) {
      const auto a = seconds_.find("BM_Pipeline/" + std::to_string(c));
      const auto b = seconds_.find("BM_BareLoop/" + std::to_string(c));
      if (a == seconds_.end() || b == seconds_.end()) continue;
      std::printf("%-26s %16.3e %16.3e %8.3f\n", kNames[c], static_cast<double>(kVertices) / a->second,
                  static_cast<double>(kVertices) / b->second, b->second / a->second);
    }
    std::printf("ratio: pipeline rate over bare-loop rate (target for vuPreLit16: 0.3 or more)\n");
  }

 private:
  std::map<std::string, double> seconds_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.summary();
  benchmark::Shutdown();
  return 0;
}
