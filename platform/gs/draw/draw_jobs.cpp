#include "platform/gs/draw/draw_jobs.h"

#include <algorithm>
#include <cstddef>

#include "platform/gs/clut.h"
#include "platform/gs/draw_log.h"
#include "platform/gs/draw_workers.h"
#include "platform/gs/draw/lines_sprites.h"
#include "platform/gs/texel_copy.h"
#include "platform/gs/draw/triangle_setup.h"
#include "platform/gs/writer_map.h"

namespace gs_detail {
namespace {

// The largest coordinate a wrap mode gives back (before the texture's own size).
uint32_t wrapReach(uint32_t mode, int32_t size, int32_t lo, int32_t hi) {
  switch (mode) {
    case 0:
    case 1:
      return static_cast<uint32_t>(size - 1);
    case 2:
      return static_cast<uint32_t>(std::max(lo, hi));
    default:
      return static_cast<uint32_t>(lo | hi);
  }
}

// The bytes a triangle in box may read (texels) and write or test (frame,
// depth); false when a range would wrap the arena.
bool accessOf(const GsDrawContext& c, const PixelBox& box, GsJobAccess& a) {
  a = GsJobAccess{};
  if (c.textured) {
    const GsTexture& t = c.texture;
    const uint32_t uMax = std::min(wrapReach(t.wrapS, t.width, t.minU, t.maxU), kGsCoordLimit - 1);
    const uint32_t vMax = std::min(wrapReach(t.wrapT, t.height, t.minV, t.maxV), kGsCoordLimit - 1);
    if (!gsBufferBytes(*t.table, uMax, 0, vMax, a.read.lo, a.read.hi)) return false;
  }
  const uint32_t x1 = static_cast<uint32_t>(box.px1), y0 = static_cast<uint32_t>(box.py0),
                 y1 = static_cast<uint32_t>(box.py1);
  if (!gsBufferBytes(*c.frame, x1, y0, y1, a.write[0].lo, a.write[0].hi)) return false;
  a.layout[0] = gsDrawLayout(c.frame->base, c.frame->width, c.frame->psm);
  if (c.depthTest || c.depthWrite) {
    if (!gsBufferBytes(*c.depth, x1, y0, y1, a.write[1].lo, a.write[1].hi)) return false;
    a.layout[1] = gsDrawLayout(c.depth->base, c.depth->width, c.depth->psm);
  }
  return true;
}

bool apart(const GsByteRange& a, const GsByteRange& b) { return a.hi <= b.lo || b.hi <= a.lo; }

}  // namespace

bool readsApart(const GsJobAccess& a) {
  return apart(a.read, a.write[0]) && (a.write[1].hi == 0 || apart(a.read, a.write[1]));
}

namespace {

ScissorAccess g_scissorAccess;

}  // namespace

const ScissorAccess& scissorAccessOf(const GsDrawContext& c) {
  ScissorAccess& s = g_scissorAccess;
  if (s.build != g_contextBuilds) {
    s.build = g_contextBuilds;
    const int64_t x1 = c.scissorX1;
    s.ok = accessOf(c, PixelBox{c.scissorX0, c.scissorX1, c.scissorY0, c.scissorY1}, s.access) &&
           x1 < 64 * int64_t{c.frame->width} && (s.access.write[1].hi == 0 || x1 < 64 * int64_t{c.depth->width});
  }
  return s;
}

namespace {

// Whether the texels a triangle in box may read lie apart from every pixel
// it may write or test: surely when they are over the whole scissor.
bool textureKeepsApart(const GsDrawContext& c, const PixelBox& box) {
  const ScissorAccess& s = scissorAccessOf(c);
  if (s.ok && readsApart(s.access)) return true;
  GsJobAccess a;
  return accessOf(c, box, a) && readsApart(a);
}

// Whether the frame's bytes lie apart from the depth buffer's (or no depth
// buffer is tested or written), so that a run may read its frame pixels
// before it writes their depths.
bool depthKeepsApart(const GsDrawContext& c) {
  if (!c.depthTest && !c.depthWrite) return true;
  const ScissorAccess& s = scissorAccessOf(c);
  return s.ok && apart(s.access.write[0], s.access.write[1]);
}

}  // namespace

// Where the staged span loops can draw a triangle: any context but the depth
// test NEVER, untextured or with the texture apart from what is drawn. The
// span kernel (spanKernelFits) takes the plainer untextured contexts first.
bool stagedKernelFits(const GsDrawContext& c, const PixelBox& box) {
  return (!c.depthTest || c.depthFunc != 0) && (!c.textured || textureKeepsApart(c, box));
}

// Whether a blended run may read its frame pixels before it writes their
// depths. Worked out on the caller: it reads the context cache that the
// caller rebuilds while queued jobs wait.
bool blendsAhead(const GsDrawContext& c) { return c.blended && depthKeepsApart(c); }

namespace {

// Sets up and draws the rows of box of the triangle of `j` (its edges e):
// every value there is the whole triangle's (the set-up is exact from any
// first row).
void drawRowsOf(const RowsJob& j, const Edge* e, const PixelBox& box) {
  const GsDrawContext& c = *j.c;
  const int64_t prefetched = prefetchRows(c, box);
  const Vertex* vtx[3] = {&j.vtx[0], &j.vtx[1], &j.vtx[2]};
  const Vertex& flat = j.vtx[j.flat];
  SpanSetup t;
  if (!setUpSpans(t, e, vtx, j.area, box, c.gouraud, flat.r | flat.g << 8 | flat.b << 16 | flat.a << 24)) return;
  t.prefetched = prefetched;
  if (j.kernel != nullptr) {
    j.kernel(c, t);
    return;
  }
  TextureSetup ts;
  setUpTexture(ts, c, t, e, vtx, flat, j.area, j.blendAhead);
  j.staged(c, t, ts);
}

// The rows of the job that lane `lane` of `lanes` owns (draw_workers.h): its
// bands, each set up on its own.
void drawRowsJob(const void* job, uint32_t lane, uint32_t lanes) {
  const RowsJob& j = *static_cast<const RowsJob*>(job);
  const Vertex* vtx[3] = {&j.vtx[0], &j.vtx[1], &j.vtx[2]};
  Edge e[3];
  edgesOf(*j.c, vtx, e);
  if (lanes == 1) {
    drawRowsOf(j, e, j.box);
    return;
  }
  const int64_t firstBand = j.box.py0 >> kGsBandShift, lastBand = j.box.py1 >> kGsBandShift;
  // The lane's first band at or after the box's first.
  const int64_t skip = (int64_t{lane} - firstBand % lanes + lanes) % lanes;
  for (int64_t band = firstBand + skip; band <= lastBand; band += lanes) {
    PixelBox box = j.box;
    box.py0 = std::max(box.py0, band << kGsBandShift);
    box.py1 = std::min(box.py1, ((band + 1) << kGsBandShift) - 1);
    drawRowsOf(j, e, box);
  }
}

}  // namespace

// Whether primitives go to the drawing workers: not while the draw log needs
// each one's pixel count as it is drawn, nor while the writer map notes
// each pixel's writer.
bool deferring() { return gsDrawWorkers() != 0 && !gsLogEnabled() && !g_gsWriterMapOn; }

// The marks are written for every triangle queued, while the workers read
// the tables: each lies on a cache line no field the workers read shares.
static_assert(offsetof(GsSwizzle, jobs) % 64 == 0 && offsetof(GsSwizzle, col) == offsetof(GsSwizzle, jobs) + 64 &&
              offsetof(GsSwizzle, mask) < offsetof(GsSwizzle, jobs));
static_assert(offsetof(GsTexelCopy, jobs) % 64 == 0 && offsetof(GsTexelCopy, widthShift) < offsetof(GsTexelCopy, jobs));

// Queued jobs up to `jobs` read the context's tables: they stay as they are until then.
void markTables(const GsDrawContext& c, uint64_t jobs) {
  c.frame->jobs = jobs;
  if (c.depth != nullptr) c.depth->jobs = jobs;
  if (c.textured) {
    c.texture.table->jobs = jobs;
    gsClutMarkJobs(c.texture.clut, jobs);
    gsTexelCopyMarkJobs(c.texture.copy, jobs);
  }
}

RowsJob g_job;  // built in place, then copied into the queue

namespace {

// Copies of the drawing context that queued triangles read: one for each
// context (a rebuild, or another texture copy), not one in every job. A
// ring as deep as the queue's, so that it holds the caller back no sooner
// than the queue does; a copy is written again once the jobs that read it
// are drawn.
constexpr uint32_t kSharedContexts = 8192;
// The caller writes `jobs` for every triangle it queues while the workers
// read the context: they keep to cache lines of their own, and each copy
// starts a line, so that the caller's stores never take a line the workers
// are reading.
struct alignas(64) SharedContext {
  GsDrawContext c;
  alignas(64) uint64_t jobs = 0;  // jobs up to the last that reads it
  uint64_t build = ~uint64_t{0};  // g_contextBuilds when copied
};
static_assert(offsetof(SharedContext, jobs) % 64 == 0 && offsetof(SharedContext, jobs) >= sizeof(GsDrawContext));
SharedContext g_sharedContexts[kSharedContexts];
uint32_t g_sharedAt = 0;

// The shared copy of `c` for the next job, copied afresh when the context
// changed since the last.
SharedContext& sharedContext(const GsDrawContext& c) {
  SharedContext* s = &g_sharedContexts[g_sharedAt];
  if (&c == &g_context && s->build == g_contextBuilds && s->c.texture.copy == c.texture.copy) return *s;
  g_sharedAt = (g_sharedAt + 1) % kSharedContexts;
  s = &g_sharedContexts[g_sharedAt];
  gsDrawWaitFor(s->jobs);
  s->c = c;
  s->build = &c == &g_context ? g_contextBuilds : ~uint64_t{0};
  return *s;
}

}  // namespace

// Queues the triangle in `job` (its context shared) for the lanes that own
// rows box.py0 to box.py1.
void queueRowsJob(const GsDrawContext& c, RowsJob& job, const GsJobAccess& access) {
  SharedContext& shared = sharedContext(c);
  job.c = &shared.c;
  const uint64_t jobs = gsDrawPush(drawRowsJob, &job, sizeof job, access, static_cast<uint32_t>(job.box.py0),
                                   static_cast<uint32_t>(job.box.py1)) +
                        1;
  shared.jobs = jobs;
  markTables(c, jobs);
}

PrimJob g_primJob;

namespace {

void drawSpriteRowsJob(const void* job, uint32_t lane, uint32_t lanes) {
  const PrimJob& j = *static_cast<const PrimJob*>(job);
  GsDrawContext c = *j.c;
  if (lanes == 1) {
    c.scissorY0 = j.rowY0;
    c.scissorY1 = j.rowY1;
    drawSprite(c, j.a, j.b);
    return;
  }
  const int64_t firstBand = j.rowY0 >> kGsBandShift, lastBand = j.rowY1 >> kGsBandShift;
  const int64_t skip = (int64_t{lane} - firstBand % lanes + lanes) % lanes;
  for (int64_t band = firstBand + skip; band <= lastBand; band += lanes) {
    c.scissorY0 = static_cast<int32_t>(std::max<int64_t>(j.rowY0, band << kGsBandShift));
    c.scissorY1 = static_cast<int32_t>(std::min<int64_t>(j.rowY1, ((band + 1) << kGsBandShift) - 1));
    drawSprite(c, j.a, j.b);
  }
}

void drawPrimJob(const void* job, uint32_t, uint32_t) {
  const PrimJob& j = *static_cast<const PrimJob*>(job);
  switch (j.type) {
    case kPoint:
      drawPoint(*j.c, j.a);
      break;
    case kLine:
    case kLineStrip:
      drawLine(*j.c, j.a, j.b);
      break;
    default:
      drawSprite(*j.c, j.a, j.b);
      break;
  }
}

}  // namespace

uint64_t queuePrimJob(const GsDrawContext& c, PrimJob& job, const GsJobAccess& access) {
  SharedContext& shared = sharedContext(c);
  job.c = &shared.c;
  const uint64_t jobs = gsDrawPushBarrier(drawPrimJob, &job, sizeof job, access) + 1;
  shared.jobs = jobs;
  return jobs;
}

uint64_t queueSpriteRowsJob(const GsDrawContext& c, PrimJob& job, const GsJobAccess& access) {
  SharedContext& shared = sharedContext(c);
  job.c = &shared.c;
  const uint64_t jobs = gsDrawPush(drawSpriteRowsJob, &job, sizeof job, access, static_cast<uint32_t>(job.rowY0),
                                   static_cast<uint32_t>(job.rowY1)) +
                        1;
  shared.jobs = jobs;
  return jobs;
}

}  // namespace gs_detail
