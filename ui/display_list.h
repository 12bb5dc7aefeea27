// The display list: screens as trees of display nodes, drawn once per frame
// through the 2D draw layer (draw2d.h).
//
// Each node combines its position, size, scale, alpha and flags with the
// draw context its parent hands down (SM_DLCombineWithDC), is skipped when
// invisible, transparent or off the display, may clip its children, and
// draws itself. Text in glyph fonts is queued (display_text.cpp) and drawn
// character by character at a flush, one texture per character; anything
// that would cover queued text flushes it first.
//
// Node references are console addresses in 32-bit fields; read them through
// the accessors below.
#pragma once

#include <cstdint>

#include "platform/kernel/bus.h"
#include "ui/resource_format.h"

inline _smdlhdr* smNode(uint32_t ref) { return static_cast<_smdlhdr*>(busPtr(ref)); }
inline _smdlhdr* smParent(const _smdlhdr* n) { return smNode(n->pParent); }
inline _smdlhdr* smNext(const _smdlhdr* n) { return smNode(n->pNext); }
inline _smdlhdr* smChildren(const _smdlhdr* n) { return smNode(n->pChildren); }
template <typename Body>
inline Body* smBody(_smdlhdr* n) {
  return reinterpret_cast<Body*>(reinterpret_cast<uint8_t*>(n) + sizeof(_smdlhdr));
}
// The link block of a screen node or a control (type 9 and above), else null.
inline _sm_link_block* smLinks(_smdlhdr* n) {
  return n != nullptr && (n->Type == kSmScreen || n->Type >= kSmButton) ? smBody<_sm_link_block>(n) : nullptr;
}
// An instance's look: 0 normal, 1 highlighted, 2 skipped.
inline _smdlhdr* smInstanceLook(_smdlhdr* n, int which) {
  const _sm_instance_body* b = smBody<_sm_instance_body>(n);
  return smNode(which == 2 ? b->skipped : which == 1 ? b->highlighted : b->normal);
}
inline const char* smNodeText(_smdlhdr* n) { return static_cast<const char*>(busPtr(smBody<_sm_text_body>(n)->text)); }

void SM_InitDListModule(int32_t width, int32_t height);
void SM_KillDListModule();

void SM_DrawDisplayList(_smdlhdr* node, const _sm_dldc* dc);
void DrawDisplayNode(_smdlhdr* node, const _sm_dldc* dc);
void SM_DrawChildDisplayList(_smdlhdr* first, const _sm_dldc* dc);

// Makes `dc` the node's context and fills its rectangle and clip bounds; 1 when it is to be drawn.
int32_t SM_DLCombineWithDC(_dl_bound* rect, _dl_bound* bounds, const _smdlhdr* node, _sm_dldc* dc);
// `a` becomes the intersection; 0 when it is empty.
int32_t SM_DLMergeBounds(_dl_bound* a, const _dl_bound* b);

_smdlhdr* SM_DLFindObjectByID(_smdlhdr* node, int32_t id);
void SM_DLSetHighlighted(_smdlhdr* node, int32_t on);

void SM_DLDrawScreen(_smdlhdr* node, const _sm_dldc* dc);
void SM_DLDrawSprite(_smdlhdr* node, const _sm_dldc* dc);
void SM_DLDrawGouraudRect(_smdlhdr* node, const _sm_dldc* dc);
void SM_DLDrawInstance(_smdlhdr* node, const _sm_dldc* dc);

// --- Text (display_text.cpp) ---
void SM_DLDrawTextString(_smdlhdr* node, const _sm_dldc* dc);
void SM_DLDrawTextStringOvraFont(_smdlhdr* node, const _sm_dldc* dc);
int32_t SM_DLTextPixelWidth(int32_t font, const char* text, int32_t length);
// Draws the queued text and resets the text bounds to the display.
void SM_DLFlush();
void FlushTextBuffer();
int32_t SM_DLQueuedTexts();
// Flushes the queued text when `box` overlaps one of its boxes.
void SM_DLFlushIfCovered(const _dl_bound* box);
void SM_DLResetText(int32_t right, int32_t bottom);

// --- Registered control types: the draw side ---
// Calls the type's render function with a copy of the context; 0 when the type has none.
int32_t SM_RenderSMP(_smdlhdr* node, const _sm_dldc* dc);
