/*
 * Draws a tree of interface nodes by walking it from parent to child. DrawDisplayNode picks a
 * drawer by node type; the drawer copies its parent's context, folds the node into the copy with
 * SM_DLCombineWithDC, and then draws or hands the copy to its children. Origin, scale, alpha and
 * inherited flags thus build up down the tree without leaking between siblings. A node that is
 * hidden, fully transparent or off the display ends its branch. The display size is shared state,
 * set by SM_InitDListModule, and clipping works through the global 2D clip area, which ClipScope
 * narrows and restores.
 */
#include "ui/display_list.h"

#include "ui/draw2d.h"
#include "ui/resource.h"

namespace {

// A node's scale comes from the file. The product down the tree is held to
// +-64 (not a number: 0), so that every position and size worked out from it
// stays well inside the int range.
constexpr float kMaxScale = 64.0f;
float combinedScale(float parent, float own) {
  const float s = parent * own;
  if (s != s) return 0.0f;
  return s < -kMaxScale ? -kMaxScale : s > kMaxScale ? kMaxScale : s;
}

int32_t g_right = 639;   // the display's last column
int32_t g_bottom = 447;  // and row

// These flags pass from a node to all its descendants, while the looks below stop at a context
// that carries kSmStopLooks.
constexpr uint32_t kTakenAlways = kSmDimmed | kSmVisible | kSmClipChildren | kSmBoundOwn;
constexpr uint32_t kTakenLooks = kSmHighlighted | kSmSkipped;

// Narrows the 2D clip area to a node's bounds for as long as it lives.
class ClipScope {
 public:
  // The new area is the overlap of the current one and bounds, so nested scopes can only shrink
  // it. When there is no overlap the clip area is left untouched and empty() tells the caller to
  // draw nothing.
  ClipScope(bool clip, const _dl_bound& bounds) {
    ENG_Get2DClipArea(&saved_.L, &saved_.T, &saved_.R, &saved_.B);
    if (!clip) return;
    _dl_bound area = saved_;
    if (!SM_DLMergeBounds(&area, &bounds)) {
      empty_ = true;
      return;
    }
    ENG_Set2DClipArea(area.L, area.T, area.R, area.B);
    set_ = true;
  }
  ~ClipScope() {
    if (set_) ENG_Set2DClipArea(saved_.L, saved_.T, saved_.R, saved_.B);
  }
  ClipScope(const ClipScope&) = delete;
  ClipScope& operator=(const ClipScope&) = delete;
  bool empty() const { return empty_; }

 private:
  _dl_bound saved_{};
  bool set_ = false;
  bool empty_ = false;
};

// Alpha goes in the top byte above a fixed mid grey: alpha 255 gives 0xFF808080.
uint32_t contextColour(uint8_t alpha) { return uint32_t{alpha} << 24 | 0x808080u; }

}  // namespace

// Edges are held as inclusive coordinates, so a width of 640 is stored as 639.
void SM_InitDListModule(int32_t width, int32_t height) {
  g_right = width - 1;
  g_bottom = height - 1;
  SM_DLResetText(g_right, g_bottom);
}

void SM_KillDListModule() {}

// Shrinks a to its overlap with b, and changes a even when it returns 0. Edges are inclusive:
// 0..100 and 100..200 share column 100 and return 1, while 0..99 and 100..200 give 100..99 and
// return 0.
int32_t SM_DLMergeBounds(_dl_bound* a, const _dl_bound* b) {
  if (a->L < b->L) a->L = b->L;
  if (a->T < b->T) a->T = b->T;
  if (a->R > b->R) a->R = b->R;
  if (a->B > b->B) a->B = b->B;
  return a->L <= a->R && a->T <= a->B ? 1 : 0;
}

// Folds node into dc in place and works out its drawn rectangle and its clip bounds. On a return
// of 0 the outputs are not written but dc may already be partly changed, so callers pass a copy
// they can discard.
int32_t SM_DLCombineWithDC(_dl_bound* rect, _dl_bound* bounds, const _smdlhdr* node, _sm_dldc* dc) {
  // Flags gathered from the ancestors; dimming halves the alpha once, where it comes in.
  const bool wasDimmed = (dc->Flags & kSmDimmed) != 0;
  if (!(dc->Flags & kSmStopLooks)) dc->Flags |= node->Flags & kTakenLooks;
  dc->Flags |= node->Flags & kTakenAlways;
  // With a context alpha of 200 and a node alpha of 128 this gives 100; if the node also brings in
  // dimming, the next line makes it 50.
  if (node->Alpha < 255) dc->Alpha = static_cast<uint8_t>(uint32_t{dc->Alpha} * node->Alpha / 255);
  if ((node->Flags & kSmDimmed) && !wasDimmed) dc->Alpha = static_cast<uint8_t>(dc->Alpha / 2);
  if (dc->Alpha == 0 || !(node->Flags & kSmVisible)) return 0;

  const float oldXScale = dc->XScale, oldYScale = dc->YScale;
  const int32_t x = node->x + node->xOffset, y = node->y + node->yOffset;
  _dl_bound r{};
  // The centre is placed with the parent's scale and the size uses the combined scale, so a node
  // grows about its own centre. With x 20, w 100, parent scale 1 and own scale 2, the centre is 70
  // and the half width 100, giving -30..170 from the origin.
  const int32_t centreX = static_cast<int32_t>(oldXScale * static_cast<float>(node->w / 2 + x));
  const int32_t centreY = static_cast<int32_t>(oldYScale * static_cast<float>(node->h / 2 + y));
  // Unscaled nodes stay in whole numbers, with inclusive edges: x 20 and w 100 cover 20..119.
  if (oldXScale == 1.0f && oldYScale == 1.0f && node->xScale == 1.0f && node->yScale == 1.0f) {
    r.L = dc->ox + x;
    r.T = dc->oy + y;
    r.R = r.L + node->w - 1;
    r.B = r.T + node->h - 1;
  } else {
    dc->XScale = combinedScale(oldXScale, node->xScale);
    dc->YScale = combinedScale(oldYScale, node->yScale);
    const int32_t halfW = static_cast<int32_t>(static_cast<float>(node->w) * dc->XScale / 2.0f);
    const int32_t halfH = static_cast<int32_t>(static_cast<float>(node->h) * dc->YScale / 2.0f);
    r.L = dc->ox + centreX - halfW;
    r.R = dc->ox + centreX + halfW;
    r.T = dc->oy + centreY - halfH;
    r.B = dc->oy + centreY + halfH;
  }

  _dl_bound b{};
  // The bounds follow the node's own two flags, not those gathered in dc. With both set they are
  // the drawn rectangle; with neither they start at the node's x and y without its offset, at its
  // unscaled size.
  const bool scaledBound = node->Flags & kSmBoundScaled, ownBound = node->Flags & kSmBoundOwn;
  if (scaledBound && ownBound) {
    b = r;
  } else if (!scaledBound && !ownBound) {
    b.L = dc->ox + (oldXScale != 1.0f ? static_cast<int32_t>(static_cast<float>(node->x) * oldXScale) : node->x);
    b.T = dc->oy + (oldYScale != 1.0f ? static_cast<int32_t>(static_cast<float>(node->y) * oldYScale) : node->y);
    b.R = b.L + node->w;
    b.B = b.T + node->h;
  } else if (scaledBound) {
    const int32_t halfW = static_cast<int32_t>(static_cast<float>(node->w) * oldXScale / 2.0f);
    const int32_t halfH = static_cast<int32_t>(static_cast<float>(node->h) * oldYScale / 2.0f);
    b = {dc->ox + centreX - halfW, dc->ox + centreX + halfW, dc->oy + centreY - halfH, dc->oy + centreY + halfH};
  } else {
    const int32_t halfW = node->w / 2, halfH = node->h / 2;
    b = {dc->ox + centreX - halfW + node->xOffset, dc->ox + centreX + halfW + node->xOffset,
         dc->oy + centreY - halfH + node->yOffset, dc->oy + centreY + halfH + node->yOffset};
  }
  // Visibility is judged on the bounds, not on the drawn rectangle, so a node is dropped when its
  // bounds miss the display even if r would reach it.
  if (b.R < 0 || b.L > g_right || b.B < 0 || b.T > g_bottom) return 0;
  if (b.L < 0) b.L = 0;
  if (b.T < 0) b.T = 0;
  if (b.R > g_right) b.R = g_right;
  if (b.B > g_bottom) b.B = g_bottom;
  // Keeps the bounds from being empty: a node of width 0 at column 20 gets 20..21.
  if (b.R <= b.L) b.R = b.L + 1;
  if (b.B <= b.T) b.B = b.T + 1;

  // Children are placed from the drawn corner before any clamping, so a node partly off the
  // display does not shift its contents.
  dc->ox = r.L;
  dc->oy = r.T;
  dc->Rgn = r;
  if (rect != nullptr) *rect = r;
  if (bounds != nullptr) *bounds = b;
  return 1;
}

void SM_DrawDisplayList(_smdlhdr* node, const _sm_dldc* dc) {
  if (node == nullptr || !(node->Flags & kSmVisible)) return;
  _sm_dldc combined = *dc;
  _dl_bound rect{}, bounds{};
  if (!SM_DLCombineWithDC(&rect, &bounds, node, &combined)) return;
  ClipScope clip((combined.Flags & kSmClipChildren) != 0, bounds);
  if (clip.empty()) return;
  // Passes the caller's dc, not combined. The drawer folds the node in itself, and a second
  // folding would apply its position, scale and alpha twice.
  DrawDisplayNode(node, dc);
}

// Each sibling starts from the same dc; list order is drawing order, so later nodes land on top.
void SM_DrawChildDisplayList(_smdlhdr* first, const _sm_dldc* dc) {
  for (_smdlhdr* n = first; n != nullptr; n = smNext(n))
    if (n->Flags & kSmVisible) DrawDisplayNode(n, dc);
}

void SM_DLDrawScreen(_smdlhdr* node, const _sm_dldc* dc) {
  _sm_dldc combined = *dc;
  _dl_bound rect{}, bounds{};
  if (!SM_DLCombineWithDC(&rect, &bounds, node, &combined)) return;
  // Tests the node's own flag, unlike the drawers that look at the gathered flags. An ancestor's
  // clip is already in force through the clip area.
  ClipScope clip((node->Flags & kSmClipChildren) != 0, bounds);
  if (clip.empty()) return;
  SM_DrawChildDisplayList(smChildren(node), &combined);
}

void DrawDisplayNode(_smdlhdr* node, const _sm_dldc* dc) {
  if (node == nullptr) return;
  switch (node->Type) {
    case kSmGroup:
    case kSmScreen:
      SM_DLDrawScreen(node, dc);
      break;
    case kSmSprite:
      SM_DLDrawSprite(node, dc);
      break;
    case kSmText:
      SM_DLDrawTextString(node, dc);
      break;
    case kSmShadedRect:
      SM_DLDrawGouraudRect(node, dc);
      break;
    case kSmInstance:
      SM_DLDrawInstance(node, dc);
      break;
    default:
      SM_RenderSMP(node, dc);
      break;
  }
}

void SM_DLDrawSprite(_smdlhdr* node, const _sm_dldc* dc) {
  _sm_dldc combined = *dc;
  _dl_bound rect{}, bounds{};
  if (!SM_DLCombineWithDC(&rect, &bounds, node, &combined)) return;
  ClipScope clip((combined.Flags & kSmClipChildren) != 0, bounds);
  if (clip.empty()) return;
  SM_DLFlushIfCovered(&rect);
  VRAM_HANDLE* image = SM_GetSpriteImage(smBody<_sm_sprite_body>(node)->sprite, 1);
  // Both the handle and what it points to must be set; otherwise the sprite is left out.
  if (image == nullptr || *image == nullptr) return;
  DRAW_SetTexture(image);
  // The rectangle's edges are inclusive, hence the + 1: 20..119 is 100 wide.
  DRAW_Sprite(contextColour(combined.Alpha), rect.L, rect.T, 0.0f, rect.R - rect.L + 1, rect.B - rect.T + 1);
}

void SM_DLDrawGouraudRect(_smdlhdr* node, const _sm_dldc* dc) {
  const _sm_rect_body* body = smBody<_sm_rect_body>(node);
  // Joining the four corners and looking at the top byte skips the rectangle when all four alphas
  // are 0.
  if ((body->colour[0] | body->colour[1] | body->colour[2] | body->colour[3]) >> 24 == 0) return;
  _sm_dldc combined = *dc;
  _dl_bound rect{}, bounds{};
  if (!SM_DLCombineWithDC(&rect, &bounds, node, &combined)) return;
  ClipScope clip((combined.Flags & kSmClipChildren) != 0, bounds);
  if (clip.empty()) return;
  SM_DLFlushIfCovered(&rect);
  uint32_t c[4];
  for (int i = 0; i < 4; ++i) {
    // Each corner keeps its colour and has its alpha scaled by the context: 128 under a context
    // alpha of 127 becomes 63.
    const uint32_t alpha = (body->colour[i] >> 24) * combined.Alpha / 255;
    c[i] = (body->colour[i] & 0x00FFFFFFu) | alpha << 24;
  }
  DRAW_Rectangle(c[0], c[1], c[2], c[3], rect.L, rect.T, 0.0f, rect.R - rect.L + 1, rect.B - rect.T + 1);
}

void SM_DLDrawInstance(_smdlhdr* node, const _sm_dldc* dc) {
  _sm_dldc combined = *dc;
  _dl_bound rect{}, bounds{};
  if (!SM_DLCombineWithDC(&rect, &bounds, node, &combined)) return;
  // Skipped wins over highlighted. The gathered flags are used, so a highlighted ancestor switches
  // the look of the instances inside it.
  const int which = (combined.Flags & kSmSkipped) ? 2 : (combined.Flags & kSmHighlighted) ? 1 : 0;
  _smdlhdr* look = smInstanceLook(node, which);
  if (look == nullptr) return;
  // Drawn where the instance is, not where the look sits in its own screen.
  combined.ox -= static_cast<int32_t>(static_cast<float>(look->x) * combined.XScale);
  combined.oy -= static_cast<int32_t>(static_cast<float>(look->y) * combined.YScale);
  // Folding the look in adds its position back. At scale 1, with no offset, an origin of 100 and a
  // look at x 30, the origin becomes 70 and the look is drawn at 100.
  DrawDisplayNode(look, &combined);
}

// Searches node, its descendants, then its following siblings in the same way. When IDs repeat,
// the first found in that order wins; null means no match.
_smdlhdr* SM_DLFindObjectByID(_smdlhdr* node, int32_t id) {
  for (_smdlhdr* n = node; n != nullptr; n = smNext(n)) {
    if (n->ID == id) return n;
    if (_smdlhdr* found = SM_DLFindObjectByID(smChildren(n), id)) return found;
  }
  return nullptr;
}

// Changes this node's flag alone. Its descendants pick the highlight up at drawing time, through
// the flags SM_DLCombineWithDC gathers.
void SM_DLSetHighlighted(_smdlhdr* node, int32_t on) {
  if (node == nullptr) return;
  if (on)
    node->Flags |= kSmHighlighted;
  else
    node->Flags &= static_cast<uint16_t>(~kSmHighlighted);
}
