/*
 * Turns the word stream of each VIF into register changes, VU memory writes, program calls and GIF
 * data. vifFeed walks the words; decode either carries out a code at once or sets the stage and
 * the number of data words to wait for, and finishData acts when the last of them is in. What must
 * survive between feeds sits in the unit's Vif, so a command may be split at any word. UNPACK data
 * skip the buffer when they arrive whole and lie outside the target memory, and DIRECT data go on
 * to PATH2 as they come. A refused code goes through stop, which resets the stage but leaves the
 * registers.
 */
#include "platform/vu/vif.h"

#include <cstring>

#include "platform/gs/gs.h"
#include "platform/kernel/kernel_report.h"
#include "platform/vu/vu.h"

namespace {

// kIdle takes the next word as a code, kAlign skips padding up to a multiple of alignTo, and kData
// consumes wordsLeft words.
enum Stage : uint8_t { kIdle, kAlign, kData };

// The other buffered commands need less (MPG at most 512 words), and DIRECT data never enter this
// buffer.
constexpr uint32_t kMaxBufferedWords = 1024;  // V4-32 of 256 vectors

struct Vif {
  int unit;
  VifRegisters r;
  Stage stage;
  // Stays set after the command is done, so it must be read together with stage to know whether
  // anything is pending.
  uint32_t code;
  uint32_t alignTo;    // words: 2 (MPG) or 4 (DIRECT)
  uint32_t wordsLeft;  // data words still expected
  uint32_t buffered;
  uint32_t buffer[kMaxBufferedWords];
  uint32_t directStage[4];  // DIRECT words of the current quadword
  uint32_t directStaged;
};

Vif g_vifStore[2];

// Does no range check; the public functions do that first. The store starts zeroed, so the unit
// number is written on each access to make entry 1 right even before a reset.
Vif& vifOf(int unit) {
  Vif& v = g_vifStore[unit];
  v.unit = unit;
  return v;
}

uint32_t cmdOf(uint32_t code) { return (code >> 24) & 0x7F; }
uint32_t immOf(uint32_t code) { return code & 0xFFFF; }
uint32_t numOf(uint32_t code) { return (code >> 16) & 0xFF; }

uint32_t unpackCount(uint32_t code) { return numOf(code) == 0 ? 256 : numOf(code); }

// Bytes of one UNPACK vector; 0 for the reserved forms.
uint32_t unpackVectorBytes(uint32_t cmd) {
  // Example: CMD 0x69 has vl 1 and vn 2, so 3 elements of 4 >> 1 = 2 bytes give 6 bytes.
  const uint32_t vl = cmd & 3, vn = (cmd >> 2) & 3;
  if (vl == 3) return vn == 3 ? 2 : 0;
  return (vn + 1) * (4u >> vl);
}

// Returns false so that decode can refuse a code in one statement. On VIF1 it also ends PATH2,
// whichever code was refused.
bool stop(Vif& v, const char* why, uint32_t code) {
  kernelReport("VIF%d: %s (code 0x%08X); chain stopped", v.unit, why, code);
  v.stage = kIdle;
  v.wordsLeft = 0;
  v.buffered = 0;
  v.directStaged = 0;
  if (v.unit == 1) gsPathEnd(GS_PATH2);
  return false;
}

uint32_t readElement(const uint8_t* bytes, uint32_t size, bool usn) {
  if (size == 4) {
    uint32_t v;
    std::memcpy(&v, bytes, 4);
    return v;
  }
  if (size == 2) {
    const uint32_t v = bytes[0] | static_cast<uint32_t>(bytes[1]) << 8;
    // The signed cast does the extension: 0xFFFE becomes 0xFFFFFFFE, or stays 0x0000FFFE when usn
    // is set.
    return usn ? v : static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(v)));
  }
  const uint32_t v = bytes[0];
  return usn ? v : static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(v)));
}

// Where an UNPACK writes: the quadword it has reached, wrapping in data memory.
struct UnpackTarget {
  uint8_t* mem;
  uint32_t qwords;
  uint32_t at;
  // Gives the current quadword and then steps on. `at` must start below qwords, since the wrap
  // tests for equality only.
  uint8_t* next() {
    uint8_t* out = mem + 16 * at;
    if (++at == qwords) at = 0;
    return out;
  }
};

// The fields of one vector as written: S fills all four; V2 and V3 only their own.
template <uint32_t VN, uint32_t SIZE, bool USN>
inline void readVector(const uint8_t* in, uint32_t field[4]) {
  // VN is the element count less one. For V2 and V3 the remaining fields stay uninitialised, so
  // callers must copy no more than kWritten of them.
  for (uint32_t c = 0; c <= VN; ++c) field[c] = readElement(in + c * SIZE, SIZE, USN);
  if constexpr (VN == 0) field[1] = field[2] = field[3] = field[0];
}

// A whole UNPACK of one format. STMOD 0 stores straight (V4-32 as whole
// memory runs); offset and difference modes add ROW field by field.
template <uint32_t VN, uint32_t SIZE, bool USN>
void unpackRun(Vif& v, const uint8_t* in, uint32_t count, UnpackTarget to) {
  // Fields stored per vector. V2 copies just 8 bytes, which is what leaves z and w in memory
  // untouched.
  constexpr uint32_t kWritten = VN == 0 ? 4 : VN + 1;
  constexpr uint32_t kVectorBytes = (VN + 1) * SIZE;
  if (v.r.mode == 0) {
    if constexpr (VN == 3 && SIZE == 4) {
      while (count > 0) {
        // Each run stops at the end of memory: 10 vectors from quadword 1020 of 1024 go as 4, then
        // 6 from quadword 0.
        const uint32_t run = count < to.qwords - to.at ? count : to.qwords - to.at;
        std::memcpy(to.mem + 16 * to.at, in, 16 * run);
        in += 16 * run;
        count -= run;
        to.at = (to.at + run) % to.qwords;
      }
    } else {
      for (uint32_t i = 0; i < count; ++i, in += kVectorBytes) {
        uint32_t field[4];
        readVector<VN, SIZE, USN>(in, field);
        std::memcpy(to.next(), field, 4 * kWritten);
      }
    }
    return;
  }
  const bool difference = v.r.mode == 2;
  for (uint32_t i = 0; i < count; ++i, in += kVectorBytes) {
    uint32_t field[4];
    readVector<VN, SIZE, USN>(in, field);
    for (uint32_t f = 0; f < kWritten; ++f) {
      // Unsigned wrap-around makes this right for sign-extended data too: ROW 10 plus 0xFFFFFFFE
      // (-2) is 8.
      field[f] += v.r.row[f];
      // Writing the sum back makes the data running differences: ROW 10 with inputs 1 and 2 stores
      // 11 and 13. ROW keeps the last sum for the next UNPACK.
      if (difference) v.r.row[f] = field[f];
    }
    std::memcpy(to.next(), field, 4 * kWritten);
  }
}

// V4-5: each 16-bit pixel to R, G, B = 5 bits << 3 and A = bit 15 << 7.
void unpackV4_5(Vif& v, const uint8_t* in, uint32_t count, UnpackTarget to) {
  for (uint32_t i = 0; i < count; ++i, in += 2) {
    const uint32_t p = in[0] | static_cast<uint32_t>(in[1]) << 8;
    // Example: 0x83E0 has green 31 and bit 15 set, so the fields become 0, 0xF8, 0 and 0x80.
    uint32_t field[4] = {(p & 0x1F) << 3, ((p >> 5) & 0x1F) << 3, ((p >> 10) & 0x1F) << 3, ((p >> 15) & 1) << 7};
    for (uint32_t f = 0; f < 4; ++f) {
      if (v.r.mode == 0) break;
      field[f] += v.r.row[f];
      if (v.r.mode == 2) v.r.row[f] = field[f];
    }
    std::memcpy(to.next(), field, 16);
  }
}

using UnpackFn = void (*)(Vif&, const uint8_t*, uint32_t, UnpackTarget);

// Picks the sign handling once per UNPACK, so the element loops are compiled without a run-time
// test for it.
template <uint32_t VN, uint32_t SIZE>
constexpr UnpackFn unpackFor(bool usn) {
  return usn ? unpackRun<VN, SIZE, true> : unpackRun<VN, SIZE, false>;
}

// By element size (CMD bits 0-1), count (bits 2-3) and sign; null for the reserved forms.
UnpackFn unpackFunction(uint32_t vl, uint32_t vn, bool usn) {
  // The key is size then count: V3-8 is vl 2, vn 2, so 0xA. V4-5 ignores the sign flag.
  switch (vl << 2 | vn) {
    case 0x0: return unpackFor<0, 4>(usn);
    case 0x1: return unpackFor<1, 4>(usn);
    case 0x2: return unpackFor<2, 4>(usn);
    case 0x3: return unpackFor<3, 4>(usn);
    case 0x4: return unpackFor<0, 2>(usn);
    case 0x5: return unpackFor<1, 2>(usn);
    case 0x6: return unpackFor<2, 2>(usn);
    case 0x7: return unpackFor<3, 2>(usn);
    case 0x8: return unpackFor<0, 1>(usn);
    case 0x9: return unpackFor<1, 1>(usn);
    case 0xA: return unpackFor<2, 1>(usn);
    case 0xB: return unpackFor<3, 1>(usn);
    case 0xF: return unpackV4_5;
    default: return nullptr;
  }
}

// Runs the current UNPACK on its whole data (already checked not reserved by decode).
void executeUnpack(Vif& v, const uint8_t* data) {
  const uint32_t cmd = cmdOf(v.code), imm = immOf(v.code);
  uint32_t addr = imm & 0x3FF;
  // The sum may pass the end of memory, so it is reduced below: 0x100 with TOPS 0x380 is 1152,
  // which lands on quadword 128 of VU1.
  if (v.unit == 1 && ((imm >> 15) & 1)) addr += v.r.tops;
  const UnpackFn fn = unpackFunction(cmd & 3, (cmd >> 2) & 3, (imm >> 14) & 1);
  if (fn == nullptr) return;
  const uint32_t memQwords = vuDataQwords(v.unit);
  fn(v, data, unpackCount(v.code), UnpackTarget{vuDataMemory(v.unit), memQwords, addr % memQwords});
}

void executeMpg(Vif& v) {
  // Just the first two words matter here; the rest of the payload was taken in to keep the stream
  // in step.
  const uint32_t slot = immOf(v.code);
  if (v.buffered >= 2 && v.buffer[0] == kVuProgramMagic) {
    vuLoadProgram(v.unit, slot, v.buffer[1]);
  } else {
    // Real microcode cannot run here: the slot holds no program.
    kernelReport("VIF%d: MPG at %u carries no program id; nothing loaded", v.unit, slot);
    // Id 0 marks an empty slot, so this also removes a program loaded there earlier.
    vuLoadProgram(v.unit, slot, 0);
  }
}

void callProgram(Vif& v, bool entry) {
  // ITOP and TOP are latched before the call and the buffers swapped after it, so the program
  // works on the half just filled while later UNPACKs fill the other. With BASE 0 and OFST 512,
  // successive calls see TOP 0, 512, 0.
  v.r.itop = v.r.itops;
  if (v.unit == 1) v.r.top = v.r.tops;
  vuCall(v.unit, entry, immOf(v.code), v.r.top, v.r.itop);
  if (v.unit == 1) {
    v.r.dbf ^= 1u;
    v.r.tops = v.r.dbf ? v.r.base + v.r.ofst : v.r.base;
  }
}

void finishData(Vif& v) {
  const uint32_t cmd = cmdOf(v.code);
  if (cmd >= 0x60) {
    executeUnpack(v, reinterpret_cast<const uint8_t*>(v.buffer));
  } else if (cmd == 0x4A) {
    executeMpg(v);
  } else if (cmd == 0x20) {
    v.r.mask = v.buffer[0];
  } else if (cmd == 0x30) {
    std::memcpy(v.r.row, v.buffer, sizeof v.r.row);
  } else if (cmd == 0x31) {
    std::memcpy(v.r.col, v.buffer, sizeof v.r.col);
  } else if (cmd == 0x50 || cmd == 0x51) {
    // The data have already gone out through feedDirect; what is left is to close the path.
    gsPathEnd(GS_PATH2);
  }
  // Clearing the count matters as much as the stage: the next command's data are appended at
  // `buffered`, and the direct UNPACK route requires it to be 0.
  v.stage = kIdle;
  v.buffered = 0;
}

// Decodes one VIF code; false when it is refused.
bool decode(Vif& v, uint32_t code) {
  const uint32_t cmd = cmdOf(code), imm = immOf(code);
  const bool vif1 = v.unit == 1;
  // Set before the switch because callProgram takes its address from here, as do the later data
  // stages.
  v.code = code;
  switch (cmd) {
    case 0x00:
    case 0x10:
      return true;
    case 0x11:
    case 0x13:
      return vif1 ? true : stop(v, "VIF1 command on VIF0", code);
    case 0x01:
      v.r.cl = imm & 0xFF;
      v.r.wl = imm >> 8;
      return true;
    case 0x02:
      if (!vif1) return stop(v, "VIF1 command on VIF0", code);
      v.r.ofst = imm & 0x3FF;
      v.r.dbf = 0;
      v.r.tops = v.r.base;
      return true;
    case 0x03:
      if (!vif1) return stop(v, "VIF1 command on VIF0", code);
      // TOPS is not touched: a new BASE takes effect at the next OFFSET or program call.
      v.r.base = imm & 0x3FF;
      return true;
    case 0x04:
      v.r.itops = imm & 0x3FF;
      return true;
    case 0x05:
      v.r.mode = imm & 3;
      return true;
    case 0x06:
      if (!vif1) return stop(v, "VIF1 command on VIF0", code);
      v.r.mskpath3 = (imm >> 15) & 1;
      return true;
    case 0x07:
      v.r.mark = imm;
      return true;
    case 0x14:
    case 0x15:
      callProgram(v, true);
      return true;
    case 0x17:
      callProgram(v, false);
      return true;
    case 0x20:
      v.stage = kData;
      v.wordsLeft = 1;
      return true;
    case 0x30:
    case 0x31:
      v.stage = kData;
      v.wordsLeft = 4;
      return true;
    case 0x4A:
      v.stage = kAlign;
      v.alignTo = 2;
      v.wordsLeft = 2 * unpackCount(code);
      return true;
    case 0x50:
    case 0x51:
      if (!vif1) return stop(v, "VIF1 command on VIF0", code);
      v.stage = kAlign;
      v.alignTo = 4;
      v.wordsLeft = 4 * (imm == 0 ? 65536u : imm);
      v.directStaged = 0;
      return true;
    default:
      break;
  }
  if (cmd >= 0x60) {
    if ((cmd >> 4) & 1) return stop(v, "masked UNPACK is not modelled", code);
    // With CL equal to WL, vectors land in consecutive quadwords, the one layout unpackRun writes.
    // Both are 0 after a reset, which passes.
    if (v.r.cl != v.r.wl) return stop(v, "UNPACK with CL != WL is not modelled", code);
    const uint32_t vectorBytes = unpackVectorBytes(cmd);
    if (vectorBytes == 0) return stop(v, "reserved UNPACK form", code);
    v.stage = kData;
    // Rounds up to whole words: five V3-8 vectors are 15 bytes, so 4 words with one byte of
    // padding.
    v.wordsLeft = (unpackCount(code) * vectorBytes + 3) / 4;
    return true;
  }
  return stop(v, "unknown VIF code", code);
}

// Whether stream words lie in the unit's own data memory, which an UNPACK
// could overwrite while reading them: those are staged first.
bool inDataMemory(int unit, const uint32_t* words, uint32_t count) {
  // Compared as integers, since the words and the VU memory may be unrelated objects. Both ranges
  // are half-open, so merely touching is no overlap.
  const auto from = reinterpret_cast<uintptr_t>(words), to = from + 4 * uintptr_t{count};
  const auto mem = reinterpret_cast<uintptr_t>(vuDataMemory(unit));
  return from < mem + 16 * uintptr_t{vuDataQwords(unit)} && mem < to;
}

// DIRECT data to PATH2: whole quadwords as one piece, a partial one staged.
void feedDirect(Vif& v, const uint32_t* in, uint32_t n) {
  // First completes a quadword left over from an earlier piece. With 3 words staged and 6
  // arriving, 1 completes it, 4 go out directly and 1 is staged.
  while (n > 0 && v.directStaged > 0) {
    v.directStage[v.directStaged++] = *in++;
    --n;
    if (v.directStaged == 4) {
      gsPathPut(GS_PATH2, v.directStage, 16);
      v.directStaged = 0;
    }
  }
  const uint32_t whole = n & ~3u;
  if (whole > 0) gsPathPut(GS_PATH2, in, 4 * whole);
  // If words remain here the stage is empty, so the tail of at most 3 fits.
  for (uint32_t k = whole; k < n; ++k) v.directStage[v.directStaged++] = in[k];
}

}  // namespace

void vifReset(int unit) {
  if (unit != 0 && unit != 1) return;
  Vif& v = vifOf(unit);
  v.r = {};
  v.stage = kIdle;
  v.code = 0;
  v.wordsLeft = 0;
  v.buffered = 0;
  v.directStaged = 0;
}

bool vifFeed(int unit, const uint32_t* words, uint32_t count, uint32_t firstPos) {
  if (unit != 0 && unit != 1) return false;
  Vif& v = vifOf(unit);
  uint32_t pos = firstPos & 3;
  uint32_t i = 0;
  while (i < count) {
    if (v.stage == kIdle) {
      if (!decode(v, words[i])) return false;
      ++i;
      pos = (pos + 1) & 3;
      continue;
    }
    if (v.stage == kAlign) {
      // A DIRECT code at position 1 is followed by padding at 2 and 3. If the piece ends inside
      // the padding, the stage stays kAlign and the next piece's firstPos carries on.
      if (pos % v.alignTo != 0) {  // padding before the aligned data
        ++i;
        pos = (pos + 1) & 3;
        continue;
      }
      v.stage = kData;
    }
    // The data on hand for the current command, taken as one run.
    const uint32_t take = v.wordsLeft < count - i ? v.wordsLeft : count - i;
    const uint32_t* in = words + i;
    const uint32_t cmd = cmdOf(v.code);
    if (cmd == 0x50 || cmd == 0x51) {
      feedDirect(v, in, take);
    } else if (cmd >= 0x60 && v.buffered == 0 && take == v.wordsLeft && !inDataMemory(v.unit, in, take)) {
      // The whole UNPACK is here: straight from the stream, no staging.
      executeUnpack(v, reinterpret_cast<const uint8_t*>(in));
      // This route bypasses finishData, so it has to return the unit to idle itself.
      v.stage = kIdle;
      v.wordsLeft = 0;
      i += take;
      pos = (pos + take) & 3;
      continue;
    } else {
      const uint32_t room = kMaxBufferedWords - v.buffered;
      const uint32_t keep = take < room ? take : room;
      std::memcpy(v.buffer + v.buffered, in, 4 * keep);
      v.buffered += keep;
    }
    i += take;
    pos = (pos + take) & 3;
    v.wordsLeft -= take;
    if (v.wordsLeft == 0) finishData(v);
  }
  return true;
}

void vifAbort(int unit) {
  if (unit != 0 && unit != 1) return;
  Vif& v = vifOf(unit);
  // The stage test matters because the code of a finished DIRECT is still stored, and its path has
  // already been ended.
  if (v.unit == 1 && (cmdOf(v.code) == 0x50 || cmdOf(v.code) == 0x51) && v.stage != kIdle) gsPathEnd(GS_PATH2);
  v.stage = kIdle;
  v.wordsLeft = 0;
  v.buffered = 0;
  v.directStaged = 0;
}

bool vifIdle(int unit) { return (unit == 0 || unit == 1) && vifOf(unit).stage == kIdle; }

// Any unit other than 0 yields VIF1, so the reference is valid for every argument. It refers to
// the live registers, which later feeds change.
const VifRegisters& vifRegisters(int unit) { return vifOf(unit == 0 ? 0 : 1).r; }

void vif1WriteFbrst(uint32_t value) { vifOf(1).r.fbrst = value; }
