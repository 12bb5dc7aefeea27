#include "tools/qmbuild/records/stunt_tree_writer.h"

#include "tools/qmbuild/byte_writer.h"

namespace qmbuild {

namespace {

constexpr int32_t kAll = 0x7;                                           // open for A, B and both
constexpr int32_t kSingle = (1 << STUNT_TYPE_A) | (1 << STUNT_TYPE_B);  // closed for both buttons
constexpr StuntTreeNode leaf(stuntName a, stuntName b, stuntName both, int32_t reversedB = 0) {
  return {{-1, -1, -1, -1}, {0, 0, 0, 0}, {a, b, both}, {0, reversedB, 0}};
}

// A bike id no race uses: the check's own walk.
constexpr int kCheckBike = 0;

}  // namespace

const std::vector<StuntTreeNode>& authoredStuntTree() {
  // Links in stuntDir order: left, right, up, down.
  static const std::vector<StuntTreeNode> nodes = {
      // 0, the root: gives nothing; one branch per direction.
      {{1, 2, 3, 4}, {kAll, kAll, kAll, kAll}, {STUNT_INVALID, STUNT_INVALID, STUNT_INVALID}, {0, 0, 0}},
      // 1 (left): up to 5; down to 9 only for one button.
      {{-1, -1, 5, 9}, {0, 0, kAll, kSingle}, {STUNT_WHIP, STUNT_NAC_NAC, STUNT_SUPERMAN}, {0, 0, 0}},
      // 2 (right): up to 6.
      {{-1, -1, 6, -1}, {0, 0, kAll, 0}, {STUNT_CAN_CAN, STUNT_HEEL_CLICKER, STUNT_FENDER_GRAB}, {0, 0, 0}},
      // 3 (up): up to 8.
      {{-1, -1, 8, -1}, {0, 0, kAll, 0}, {STUNT_BARHOP, STUNT_NO_HANDS, STUNT_CLIFFHANGER}, {0, 0, 0}},
      // 4 (down): down to 7.
      {{-1, -1, -1, 7}, {0, 0, 0, kAll}, {STUNT_SARAN_WRAP, STUNT_NOTHING, STUNT_LAZY_BOY}, {0, 0, 0}},
      leaf(STUNT_CATWALK, STUNT_CAT_NAC, STUNT_CRACKNAC),             // 5: left, up
      leaf(STUNT_SEAT_GRAB, STUNT_INDIAN_AIR, STUNT_KELVASK),         // 6: right, up
      leaf(STUNT_BACKFLIP, STUNT_SWITCHBLADE, STUNT_BARREL_ROLL, 1),  // 7: down, down; the B flip reversed
      leaf(STUNT_360, STUNT_1H_SUPERMAN, STUNT_KISS_OF_DEATH),        // 8: up, up
      leaf(STUNT_DRAVIK, STUNT_VORN_ATTACK, STUNT_INVALID),           // 9: left, down
  };
  return nodes;
}

std::vector<uint8_t> stuntTreeLayout(const std::vector<StuntTreeNode>& nodes) {
  std::vector<uint8_t> bytes;
  put32(bytes, static_cast<uint32_t>(nodes.size()));
  for (int i = 0; i < 3; ++i) put32(bytes, 0);
  for (size_t i = 0; i < nodes.size(); ++i) {
    const StuntTreeNode& n = nodes[i];
    put32(bytes, 0);  // not used
    put32(bytes, static_cast<uint32_t>(i));
    for (int d = 0; d < DIR_NUM_DIRS; ++d) {
      put32(bytes, static_cast<uint32_t>(n.link[d]));
      put32(bytes, static_cast<uint32_t>(n.mask[d]));
    }
    for (stuntName s : n.stunt) put32(bytes, static_cast<uint32_t>(s));
    for (int32_t r : n.reversed) put32(bytes, static_cast<uint32_t>(r));
  }
  return bytes;
}

bool stuntTreeBytes(const std::vector<StuntTreeNode>& nodes, std::vector<uint8_t>& out, std::string* error) {
  std::vector<uint8_t> bytes = stuntTreeLayout(nodes);
  if (!stuntTreeCheck(bytes.data(), static_cast<uint32_t>(bytes.size()), error)) return false;
  out = std::move(bytes);
  return true;
}

bool stuntTreeCheck(const void* data, uint32_t length, std::string* error) {
  if (const char* fault = stuntTreeFault(data, length)) return fail(error, std::string("stunt tree: ") + fault);
  const int bikes[] = {kCheckBike};
  CStuntMgr trees(data, length, 1, bikes);
  for (int32_t s = 0; s < STUNT_NUM_STUNTS; ++s) {
    for (unsigned seed : {0u, 1u}) {
      stuntDir dirs[kStuntInstructionEntries];
      stuntType type = STUNT_TYPE_INVALID;
      const std::string which = "stunt " + std::to_string(s) + " (seed " + std::to_string(seed) + ")";
      if (!trees.getInstructions(static_cast<stuntName>(s), dirs, type, seed))
        return fail(error, "stunt tree: " + which + " is in no node");
      trees.reset(kCheckBike);
      trees.setStuntType(kCheckBike, type);
      stuntName got = STUNT_INVALID;
      for (int k = 1; dirs[k] != DIR_NUM_DIRS && got == STUNT_INVALID; ++k)
        got = trees.addButtonPress(kCheckBike, dirs[k]);
      if (got == STUNT_INVALID) got = trees.getStunt(kCheckBike, 1, 15);
      if (got != s) return fail(error, "stunt tree: " + which + " rides to stunt " + std::to_string(got));
    }
  }
  return true;
}

}  // namespace qmbuild
