// The hand-off of primitives to the drawing workers (draw_workers.h): the
// bytes a primitive reads and writes and whether they keep apart, the
// shared copies of the drawing context that queued jobs read, the jobs
// themselves (a triangle set up and drawn by the lanes that own its rows; a
// sprite by its rows' lanes; a point, line or other sprite whole), and the
// marks that keep the tables they read as they are until they are drawn.
#pragma once

#include <cstdint>

#include "platform/gs/draw/rasteriser_parts.h"
#include "platform/gs/draw/span/staged_rows.h"

namespace gs_detail {

bool readsApart(const GsJobAccess& a);

// The drawing context's bytes over its whole scissor rectangle, worked out
// once a context (each rebuild counts one more). Not ok, and so drawn on the
// caller, when the rectangle reaches past a buffer's width: a pixel there
// lies where a pixel of another row does, which another worker may own.
struct ScissorAccess {
  uint64_t build = ~uint64_t{0};
  bool ok = false;
  GsJobAccess access;
};
const ScissorAccess& scissorAccessOf(const GsDrawContext& c);

// Where the staged span loops can draw a triangle: any context but the depth
// test NEVER, untextured or with the texture apart from what is drawn. The
// span kernel (spanKernelFits) takes the plainer untextured contexts first.
bool stagedKernelFits(const GsDrawContext& c, const PixelBox& box);

// Whether a blended run may read its frame pixels before it writes their
// depths. Worked out on the caller: it reads the context cache that the
// caller rebuilds while queued jobs wait.
bool blendsAhead(const GsDrawContext& c);

// A triangle for the span loops, queued for the drawing workers: the
// context (a copy, as the registers move on), the vertices (in
// fillTriangle's order) and the box, and its loop. Each lane works out the
// edges and sets it up for its own rows: the caller copies no more than it
// must, and each line of the job is a line the caller writes and every
// lane it meets reads.
struct RowsJob {
  const GsDrawContext* c;  // shared by the jobs of one context (sharedContext)
  Vertex vtx[3];
  PixelBox box;
  int64_t area;
  KernelRowsFn kernel;  // untextured, plain: the span kernel; else the staged loops
  StagedRowsFn staged;
  bool blendAhead;  // blendsAhead(c) when queued
  uint8_t flat;     // the vertex whose colour a flat triangle takes
};
static_assert(sizeof(RowsJob) <= kGsJobBytes && alignof(RowsJob) <= 16);

// Whether primitives go to the drawing workers: not while the draw log needs
// each one's pixel count as it is drawn, nor while the writer map notes
// each pixel's writer.
bool deferring();

// Queued jobs up to `jobs` read the context's tables: they stay as they are until then.
void markTables(const GsDrawContext& c, uint64_t jobs);

extern RowsJob g_job;  // built in place, then copied into the queue

// Queues the triangle in `job` (its context shared) for the lanes that own
// rows box.py0 to box.py1.
void queueRowsJob(const GsDrawContext& c, RowsJob& job, const GsJobAccess& access);

// A point, line or sprite for the workers: drawn whole by one of them (a
// barrier), or a sprite whose texels lie apart from what it draws drawn by
// the lanes that own its rows, each through a scissor cut to its bands.
struct PrimJob {
  const GsDrawContext* c;  // shared, as a triangle's (sharedContext)
  Vertex a, b;
  uint32_t type;
  int32_t rowY0, rowY1;  // a sprite's rows, cut to the scissor (drawSpriteRowsJob)
};
static_assert(sizeof(PrimJob) <= kGsJobBytes && alignof(PrimJob) <= 16);
extern PrimJob g_primJob;

// Queues the point, line or sprite in `job` (its context `c` shared) whole,
// as a barrier; the number of jobs up to it.
uint64_t queuePrimJob(const GsDrawContext& c, PrimJob& job, const GsJobAccess& access);
// Queues the sprite in `job` for the lanes that own rows job.rowY0 to
// job.rowY1; the number of jobs up to it.
uint64_t queueSpriteRowsJob(const GsDrawContext& c, PrimJob& job, const GsJobAccess& access);


}  // namespace gs_detail
