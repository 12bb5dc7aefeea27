/*
 * Carries a caller's tag from the moment work is queued to the moment it is drawn, so that the GS
 * writer map can tell which tag a pixel came from. Tags of buffered primitives wait in g_pending
 * until ovDrawTagNoteTask files them under the task that carries them. When the queue starts that
 * task, its tag goes to the GS, and ovDrawTagNextPrimitive then steps through the primitive tags.
 * Primitives must therefore be drawn in the order they were noted.
 */
#include "engine/frame/draw_tag.h"

#include <cstring>

#include "engine/frame/display_env.h"
#include "engine/frame/dma_queue.h"
#include "platform/gs/writer_map.h"

namespace {

constexpr uint32_t kPrimTags = 1u << 16;  // primitive side records per task list
constexpr uint32_t kScreenWidth = 640, kScreenHeight = 448;

struct TaskRecord {
  uint32_t tag;
  uint32_t firstPrim;  // into ListRecords::prims
  uint32_t prims;      // buffered primitives the task carries
};

// Parallel to one DMA task list: tasks[i] describes dma[i], and its primitive tags are a run
// inside prims.
struct ListRecords {
  TaskRecord tasks[kOvDmaMaxTasks];
  uint32_t prims[kPrimTags];
  uint32_t numPrims;
};

bool g_on = false;
uint32_t g_tag = 0;
ListRecords g_lists[2];
uint32_t g_pending[kPrimTags];  // tags of the primitives in the pending packet
uint32_t g_numPending = 0;
bool g_closing = false;  // the next task appended is the pending primitive packet
// The running primitive task's records.
const uint32_t* g_runPrims = nullptr;
uint32_t g_runLeft = 0;
// The last picture's writer map (static: a test aid should not move the heap's figures).
GsWriter g_picture[kScreenWidth * kScreenHeight];
bool g_havePicture = false;

// Matches by address because the two lists swap between building and running while their records
// stay put.
ListRecords* recordsOf(const _ov_dma_tasks* list) {
  if (list == &ovDmaTaskArray[0]) return &g_lists[0];
  if (list == &ovDmaTaskArray[1]) return &g_lists[1];
  return nullptr;
}

}  // namespace

void ovDrawTagsEnable(bool on) {
  g_on = on;
  g_tag = 0;
  g_numPending = 0;
  g_closing = false;
  g_runPrims = nullptr;
  g_runLeft = 0;
  for (ListRecords& l : g_lists) l.numPrims = 0;
  g_havePicture = false;
  gsSetDrawTag(0);
  if (on) {
    // The map is fixed to the render target current at this call, converted from pages to blocks
    // (x 32).
    gsWriterMapEnable(ovFrameFBP * 32, kScreenWidth, kScreenHeight);
  } else {
    gsWriterMapDisable();
  }
}

bool ovDrawTagsOn() { return g_on; }

void ovDrawTagSet(uint32_t tag) {
  if (g_on) g_tag = tag;
}

uint32_t ovDrawTagCurrent() { return g_tag; }

void ovDrawTagNotePrimitive() {
  if (!g_on || g_numPending >= kPrimTags) return;
  g_pending[g_numPending++] = g_tag;
}

void ovDrawTagClosePrimitives() {
  if (g_on) g_closing = true;
}

void ovDrawTagDropPrimitives() {
  g_numPending = 0;
  g_closing = false;
}

void ovDrawTagNoteTask(const _ov_dma_tasks* list, int32_t index) {
  if (!g_on) return;
  ListRecords* l = recordsOf(list);
  if (l == nullptr || index < 0 || index >= kOvDmaMaxTasks) return;
  if (index == 0) l->numPrims = 0;  // a fresh frame's list
  TaskRecord& t = l->tasks[index];
  t.tag = g_tag;
  t.firstPrim = l->numPrims;
  t.prims = 0;
  if (g_closing) {
    // When prims is full the remaining tags are lost: with 65530 used and 10 pending, 6 are kept
    // and t.prims becomes 6.
    for (uint32_t i = 0; i < g_numPending && l->numPrims < kPrimTags; ++i) l->prims[l->numPrims++] = g_pending[i];
    t.prims = l->numPrims - t.firstPrim;
    g_numPending = 0;
    g_closing = false;
  }
}

void ovDrawTagStartTask(const _ov_dma_tasks* list, int32_t index) {
  if (!g_on) return;
  ListRecords* l = recordsOf(list);
  if (l == nullptr || index < 0 || index >= kOvDmaMaxTasks) return;
  const TaskRecord& t = l->tasks[index];
  // The task's own tag holds until the first buffered primitive replaces it.
  gsSetDrawTag(t.tag);
  g_runPrims = l->prims + t.firstPrim;
  g_runLeft = t.prims;
}

void ovDrawTagBeginPicture() {
  if (!g_on) return;
  gsWriterMapClear();
  // Whatever reaches the GS outside the picture's tasks names nothing.
  gsSetDrawTag(0);
  g_runLeft = 0;
}

void ovDrawTagEndPicture() {
  if (!g_on) return;
  gsSetDrawTag(0);
  g_runLeft = 0;
  const GsWriter* map = gsWriterMapData();
  if (map == nullptr || gsWriterMapWidth() != kScreenWidth || gsWriterMapHeight() != kScreenHeight) return;
  // Copied because the next picture clears the live map. A map of another size returns above and
  // keeps the previous copy.
  std::memcpy(g_picture, map, sizeof g_picture);
  g_havePicture = true;
}

const GsWriter* ovDrawTagPictureMap(uint32_t* width, uint32_t* height) {
  if (width != nullptr) *width = g_havePicture ? kScreenWidth : 0;
  if (height != nullptr) *height = g_havePicture ? kScreenHeight : 0;
  return g_havePicture ? g_picture : nullptr;
}

void ovDrawTagNextPrimitive() {
  // Once the run is used up, the last tag set stays in force.
  if (!g_on || g_runLeft == 0) return;
  gsSetDrawTag(*g_runPrims++);
  --g_runLeft;
}
