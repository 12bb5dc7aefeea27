/*
 * Builds small fixed examples of a menu screen and of animation motions. The screen is assembled
 * node by node in a caller's builder, where the index returned for one node serves as parent or
 * link target for later ones. The motions come from two sources, sampled poses and curve keys,
 * each handed out under several formats.
 */
#include "tools/qmbuild/small_files.h"

#include <algorithm>
#include <cmath>

#include "ui/resource_format.h"

UiNode uiNode(uint16_t type, int parent, int16_t id, int16_t x, int16_t y, int16_t w, int16_t h) {
  UiNode n;
  n.type = type;
  n.parent = parent;
  n.id = id;
  n.x = x;
  n.y = y;
  n.w = w;
  n.h = h;
  return n;
}

void addSmallMenuScreen(UiResourceBuilder& b, int32_t spriteIndex, int32_t stringId) {
  b.addScreen(1, uiNode(kSmScreen, -1, 1, 0, 0, 640, 448));
  const int group = b.addNode(1, uiNode(kSmGroup, 0, 10, 10, 10, 300, 200));
  // Positions in the tree are indices, not ids: the group's returned index is the parent here,
  // while the 0 used by the group and the buttons is the screen node.
  UiNode spr = uiNode(kSmSprite, group, 11, 0, 0, 32, 32);
  spr.sprite = spriteIndex;
  b.addNode(1, spr);
  UiNode text = uiNode(kSmText, group, 12, 0, 40, 100, 20);
  text.text.stringId = stringId;
  b.addNode(1, text);
  UiNode rect = uiNode(kSmShadedRect, group, 13, 0, 80, 50, 20);
  for (uint32_t& c : rect.colours) c = 0x80FF0000u;
  b.addNode(1, rect);
  UiNode button = uiNode(kSmButton, 0, 100, 20, 300, 100, 20);
  button.flags = kSmVisible | kSmLinkable;
  const int b100 = b.addNode(1, button);
  // The same local node is added again with a new id and y, so the second button keeps the first
  // one's size and flags.
  button.id = 101;
  button.y = 330;
  const int b101 = b.addNode(1, button);
  // The links can be set only now, as each button's index is known once it has been added.
  b.node(1, b100).down = b101;
  b.node(1, b101).up = b100;
  b.node(1, 0).savedFocus = b100;
}

namespace {

// Halving the angles and deriving S from them keeps the length at 1: an angle of 0.6 about x gives
// 0.3 and about 0.954. The clamp keeps the square root real once the squared angles sum to more
// than 4.
_quaternion turn(float x, float y, float z) {
  // A small rotation from three angles (first order is enough for a test motion).
  const float w = std::sqrt(std::max(0.0f, 1.0f - (x * x + y * y + z * z) / 4.0f));
  _quaternion q{};
  q.S = w;
  q.Axis = {x / 2, y / 2, z / 2};
  return q;
}

AnimHermiteKey key(float time, float x, float y = 0.0f, float z = 0.0f) {
  AnimHermiteKey k;
  k.time = time;
  k.value[0] = x;
  k.value[1] = y;
  k.value[2] = z;
  return k;
}

}  // namespace

std::vector<SmallMotion> smallMotions() {
  AnimMotion frames;
  frames.length = 0.1f;
  frames.boneCount = 2;
  for (int i = 0; i <= 6; ++i) {
    AnimPoseKey k;
    // The step is 1/60 s, so the key for i = 6 falls on the motion's full length of 0.1 s.
    k.time = float(i) / 60.0f;
    k.rootPosition = {float(i), 1.0f, 2.0f};
    k.rotations = {turn(0.1f * float(i), 0, 0), turn(0, 0.2f * float(i), 0)};
    frames.poseKeys.push_back(k);
  }
  AnimMotion curves;
  curves.length = 1.0f;
  // The joints have different numbers of keys, but each track starts at 0 and ends at the motion's
  // length.
  curves.joints = {{key(0.0f, 0.0f), key(0.5f, 0.5f, 0.1f), key(1.0f, 1.0f)}, {key(0.0f, 0.2f), key(1.0f, -0.2f)}};
  curves.rootTrack = {key(0.0f, 0.0f), key(1.0f, 1.0f, 2.0f, 3.0f)};
  return {{AnimFormat::kQuaternionFrames, frames, "frames.anm"}, {AnimFormat::kFixedFrames, frames, "fixed.anm"},
          {AnimFormat::kHermite, curves, "hermite.anm"},         {AnimFormat::kCompact10, curves, "ecw10.anm"},
          {AnimFormat::kCompact11, curves, "ecw11.anm"},         {AnimFormat::kCompact2, curves, "ecw2.anm"}};
}
