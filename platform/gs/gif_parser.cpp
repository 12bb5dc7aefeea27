/*
 * Cuts a byte stream into 16-byte quadwords and turns them into register writes, vertex kicks and
 * image data. gifStreamWrite first completes a staged quadword, then reads whole ones in place and
 * stages the tail. With inTag false a quadword is a tag, which startTag unpacks into the stream's
 * counters; otherwise flg decides how it is read, and left counts down until the next tag is due.
 * Progress is kept per GifStream, but the registers, gifQ among them, are shared between streams.
 */
#include "platform/gs/gif_parser.h"

#include <cstring>

#include "platform/gs/diagnostics.h"
#include "platform/gs/draw_log.h"
#include "platform/gs/draw/rasteriser.h"
#include "platform/gs/register_write.h"
#include "platform/gs/registers.h"
#include "platform/gs/transfer.h"

namespace {

enum : uint32_t { kPacked = 0, kReglist = 1 };

uint64_t load64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

uint32_t floatWord(float f) {
  uint32_t w;
  std::memcpy(&w, &f, sizeof w);
  return w;
}

float wordFloat(uint32_t w) {
  float f;
  std::memcpy(&f, &w, sizeof f);
  return f;
}

// RGBAQ, ST and the vertex registers are the bulk of every packet: they are
// stored here as gsRegisterWrite would store them (no drawing state changes),
// and the vertex forms go straight to the queue.
[[gnu::always_inline]] inline void packedWrite(uint32_t desc, uint64_t lo, uint64_t hi) {
  GsRegisterFile& r = gsRegs();
  switch (desc) {
    case 0x0:
      gsRegisterWrite(GS_PRIM, lo & 0x7FF);
      return;
    case 0x1: {
      // The four colour bytes lie 32 bits apart and are packed together: lo 0x0000002000000010
      // with hi 0x0000008000000040 gives 0x80402010, and Q fills the upper word.
      const uint64_t rgba = gsBits(lo, 0, 8) | uint64_t{gsBits(lo, 32, 8)} << 8 | uint64_t{gsBits(hi, 0, 8)} << 16 |
                            uint64_t{gsBits(hi, 32, 8)} << 24;
      r.reg[GS_RGBAQ] = rgba | uint64_t{floatWord(r.gifQ)} << 32;
      return;
    }
    case 0x2:
      r.gifQ = wordFloat(gsBits(hi, 0, 32));
      r.reg[GS_ST] = lo;
      return;
    case 0x3:
      gsRegisterWrite(GS_UV, gsBits(lo, 0, 14) | uint64_t{gsBits(lo, 32, 14)} << 16);
      return;
    case 0x4: {
      const uint64_t v = gsBits(lo, 0, 16) | uint64_t{gsBits(lo, 32, 16)} << 16 | uint64_t{gsBits(hi, 4, 24)} << 32 |
                         uint64_t{gsBits(hi, 36, 8)} << 56;
      const uint32_t address = gsBits(hi, 47, 1) ? GS_XYZF3 : GS_XYZF2;
      // The value has to be in the register file before the kick, which is handed only the
      // address.
      r.reg[address] = v;
      gsVertexKick(address);
      return;
    }
    case 0x5: {
      const uint64_t v = gsBits(lo, 0, 16) | uint64_t{gsBits(lo, 32, 16)} << 16 | uint64_t{gsBits(hi, 0, 32)} << 32;
      const uint32_t address = gsBits(hi, 47, 1) ? GS_XYZ3 : GS_XYZ2;
      r.reg[address] = v;
      gsVertexKick(address);
      return;
    }
    case 0x6:
    case 0x7:
    case 0x8:
    case 0x9:
    case 0xC:
    case 0xD:
      gsRegisterWrite(desc, lo);
      return;
    case 0xA:
      gsRegisterWrite(GS_FOG, uint64_t{gsBits(hi, 36, 8)} << 56);
      return;
    case 0xE:
      gsRegisterWrite(gsBits(hi, 0, 8), lo);
      return;
    case 0xF:
      return;
    default:
      gsFault(kGsFaultUnknownRegister, 1, "reserved packed descriptor 0x%X ignored", desc);
      return;
  }
}

void reglistWrite(uint32_t desc, uint64_t value) {
  // The caller has already used up the word and moved to the next descriptor, so returning here
  // keeps the list in step.
  if (desc == 0xE || desc == 0xF) return;
  if (desc == 0xB) {
    gsFault(kGsFaultUnknownRegister, 1, "reserved register-list descriptor 0xB ignored");
    return;
  }
  gsRegisterWrite(desc, value);
}

uint32_t nextDescriptor(GifStream& s) {
  // With regs 0x512 and nreg 3 the calls give 2, 1, 5 and then 2 again; regIndex back at 0 is how
  // callers see that a PACKED loop is complete.
  const uint32_t d = static_cast<uint32_t>(s.regs >> (4 * s.regIndex)) & 0xF;
  if (++s.regIndex == s.nreg) s.regIndex = 0;
  return d;
}

void startTag(GifStream& s, uint64_t lo, uint64_t hi) {
  const uint32_t nloop = gsBits(lo, 0, 15);
  const bool pre = gsBits(lo, 46, 1) != 0;
  const uint32_t prim = gsBits(lo, 47, 11);
  s.flg = gsBits(lo, 58, 2);
  s.nreg = gsBits(lo, 60, 4);
  if (s.nreg == 0) s.nreg = 16;
  s.regs = hi;
  s.regIndex = 0;
  // This runs before the loop count is looked at, so a PACKED tag with NLOOP 0 still sets PRIM.
  if (s.flg == kPacked && pre) gsRegisterWrite(GS_PRIM, prim);
  // REGLIST counts words because a loop may end in the middle of a quadword: NLOOP 3 with NREG 3
  // is 9 words, so the fifth quadword's upper half is padding.
  s.left = s.flg == kReglist ? uint64_t{nloop} * s.nreg : nloop;
  s.inTag = s.left > 0;
}

void quadword(GifStream& s, const uint8_t* q) {
  const uint64_t lo = load64(q);
  const uint64_t hi = load64(q + 8);
  if (!s.inTag) {
    startTag(s, lo, hi);
    return;
  }
  switch (s.flg) {
    case kPacked:
      packedWrite(nextDescriptor(s), lo, hi);
      if (s.regIndex == 0) --s.left;
      break;
    case kReglist:
      reglistWrite(nextDescriptor(s), lo);
      if (--s.left > 0) {
        reglistWrite(nextDescriptor(s), hi);
        --s.left;
      }
      break;
    default:
      gsTransferFeedImage(q, 16);
      --s.left;
      break;
  }
  if (s.left == 0) s.inTag = false;
}

// The vertex loop of textured triangles (ST, RGBAQ, XYZ2: what the VU
// programs send): the whole loops that are here, each descriptor known.
constexpr uint64_t kStRgbaqXyz2 = 0x512;
const uint8_t* stRgbaqXyz2Loops(GifStream& s, const uint8_t* p, const uint8_t* end) {
  uint64_t loops = static_cast<uint64_t>(end - p) / 48;
  // Bytes past the tag's last loop belong to the next tag, so the batch stops at left.
  if (loops > s.left) loops = s.left;
  if (loops == 0) {  // less than a loop here: quadword by quadword
    // regIndex becomes 1 here, so the caller's general path takes the rest of the loop and counts
    // it off left when the index wraps.
    packedWrite(nextDescriptor(s), load64(p), load64(p + 8));
    return p + 16;
  }
  gsVertexKickLoops(p, loops);
  p += 48 * loops;
  s.left -= loops;
  if (s.left == 0) s.inTag = false;
  return p;
}

}  // namespace

void gifStreamReset(GifStream& s, uint32_t path) {
  s = GifStream{};
  s.path = path;
}

void gifStreamWrite(GifStream& s, const uint8_t* data, uint64_t bytes) {
  gsLogSetPath(s.path);
  const uint8_t* p = data;
  const uint8_t* const end = data + bytes;
  if (s.staged > 0) {
    while (s.staged < 16 && p < end) s.stage[s.staged++] = *p++;
    if (s.staged < 16) return;
    s.staged = 0;
    quadword(s, s.stage);
  }
  while (end - p >= 16) {
    // Only the low 12 bits of regs are compared, as nreg 3 never reaches the others; regIndex 0
    // makes sure p stands at an ST.
    if (s.inTag && s.flg == kPacked && s.regIndex == 0 && s.nreg == 3 && (s.regs & 0xFFF) == kStRgbaqXyz2) {
      p = stRgbaqXyz2Loops(s, p, end);
      continue;
    }
    if (s.inTag && s.flg == kPacked) {  // the bulk of drawing data: no call per quadword
      packedWrite(nextDescriptor(s), load64(p), load64(p + 8));
      if (s.regIndex == 0 && --s.left == 0) s.inTag = false;
    } else {
      quadword(s, p);
    }
    p += 16;
  }
  while (p < end) s.stage[s.staged++] = *p++;
}

bool gifStreamEnd(GifStream& s, const char* source) {
  bool clean = true;
  if (s.inTag) {
    gsFault(kGsFaultUnfinishedPacket, 1, "%s: GIF tag expected %llu more %s; the rest of the packet is dropped", source,
            static_cast<unsigned long long>(s.left), s.flg == kReglist ? "register words" : "quadwords");
    clean = false;
  }
  if (s.staged > 0) {
    gsFault(kGsFaultStrayBytes, s.staged, "%s: %u bytes after the last whole quadword dropped", source, s.staged);
    clean = false;
  }
  // s.path goes in by value, so it survives the clearing of s.
  gifStreamReset(s, s.path);
  return clean;
}
