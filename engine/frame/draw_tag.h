// Draw tags on the engine side: which drawing put each primitive on screen.
//
// A test aid, off unless asked (ovDrawTagsEnable). While on, whoever draws
// names it with a tag (ovDrawTagSet; 0 names nothing, the race's 3D view sets
// one per view object). The tag never goes into the console's words: each DMA
// task appended to the queue, and each 2D primitive written to the primitive
// buffer, takes the tag current at that moment into a side record here. When
// the queue runs the task (ovDmaStartDmaTransfer) its tag becomes the GS's
// current draw tag (platform/gs/writer_map.h), and as the primitive VU1
// program reaches each buffered primitive, that primitive's own tag does.
// Enabling also watches the frame buffer with the GS writer map, which is
// cleared as each picture's task list begins; when the picture goes on screen
// (the flip's copy to the display buffer) the map is kept as that picture's
// (ovDrawTagPictureMap), and the flip's copy and clear name nothing. Off, nothing is recorded
// and nothing changes.
#pragma once

#include <cstdint>

struct _ov_dma_tasks;
struct GsWriter;

void ovDrawTagsEnable(bool on);
bool ovDrawTagsOn();
void ovDrawTagSet(uint32_t tag);
uint32_t ovDrawTagCurrent();

// Side records, called by the DMA queue and the primitive buffer.
// A primitive was written to the pending primitive packet.
void ovDrawTagNotePrimitive();
// The pending primitive packet is about to be queued as the next task: it takes the primitives noted since.
void ovDrawTagClosePrimitives();
// The pending primitive packet was refused: its primitives are forgotten.
void ovDrawTagDropPrimitives();
// A task was appended at `index` of `list`.
void ovDrawTagNoteTask(const _ov_dma_tasks* list, int32_t index);
// The task at `index` of `list` starts: its tag becomes the GS's.
void ovDrawTagStartTask(const _ov_dma_tasks* list, int32_t index);
// A picture's list begins: the writer map starts afresh.
void ovDrawTagBeginPicture();
// A picture goes on screen: its writer map is kept, and the GS's tag goes back to 0.
void ovDrawTagEndPicture();
// The primitive program reaches its next primitive.
void ovDrawTagNextPrimitive();

// The writer map of the last picture put on screen (row-major, width x height); null before any.
const GsWriter* ovDrawTagPictureMap(uint32_t* width, uint32_t* height);
