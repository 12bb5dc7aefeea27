/*
 * Keeps one tag and program pair for each pixel of a single watched frame buffer. Enabling sizes
 * the map; from then on each noted span is clipped to it and stamped with the tag current at that
 * moment and the draw log's program id. The flag is tested before anything else, so nothing is
 * stored while the map is off.
 */
#include "platform/gs/writer_map.h"

#include <cstddef>
#include <vector>

#include "platform/gs/draw_log.h"
#include "platform/gs/pixel_pipeline.h"

bool g_gsWriterMapOn = false;

namespace {

uint32_t g_tag = 0;
uint32_t g_base = 0;
uint32_t g_width = 0;
uint32_t g_height = 0;
std::vector<GsWriter> g_map;

constexpr uint32_t kMaxSide = 2048;

}  // namespace

void gsSetDrawTag(uint32_t tag) { g_tag = tag; }
uint32_t gsDrawTag() { return g_tag; }

void gsWriterMapEnable(uint32_t baseBlock, uint32_t width, uint32_t height) {
  g_base = baseBlock;
  g_width = width < kMaxSide ? width : kMaxSide;
  g_height = height < kMaxSide ? height : kMaxSide;
  g_map.assign(static_cast<std::size_t>(g_width) * g_height, GsWriter{0, 0});
  g_gsWriterMapOn = true;
}

void gsWriterMapDisable() {
  g_gsWriterMapOn = false;
  g_map.clear();
  g_map.shrink_to_fit();
  g_width = g_height = 0;
}

void gsWriterMapClear() { g_map.assign(g_map.size(), GsWriter{0, 0}); }

uint32_t gsWriterMapWidth() { return g_width; }
uint32_t gsWriterMapHeight() { return g_height; }
const GsWriter* gsWriterMapData() { return g_gsWriterMapOn ? g_map.data() : nullptr; }

void gsWriterMapNoteSpan(const GsDrawContext& c, uint32_t y, uint32_t x0, uint32_t x1) {
  if (!g_gsWriterMapOn || c.frameBase != g_base || y >= g_height || x0 >= g_width) return;
  // Both ends are inclusive: with a width of 640, a span 600..700 becomes 600..639. The x0 test
  // above also rules out a zero width, where this subtraction would wrap.
  if (x1 >= g_width) x1 = g_width - 1;
  const GsWriter w{g_tag, gsLogProgram()};
  GsWriter* row = g_map.data() + static_cast<std::size_t>(y) * g_width;
  for (uint32_t x = x0; x <= x1; ++x) row[x] = w;
}
