/*
 * Keeps the GS drawing state for 2D primitives as two ready-made register packets, one for each GS
 * context. ovRenderEnvironmentInit rebuilds both and overwrites whatever the setters stored there.
 * A setter edits renderEnvironment[0]; changed() then mirrors the values into the other packet and
 * flags the primitive system. Feature switches go through applyFeatures, which updates
 * ovRenderContext.status first, because the z setters read their bits from it.
 */
#include "engine/frame/render_context.h"

#include "engine/frame/display_env.h"
#include "engine/frame/prim.h"
#include "platform/gs/registers.h"

_ov_render_context ovRenderContext;
_ov_render_environment renderEnvironment[2];

namespace {

// The setters' order of work over the feature bits.
constexpr uint32_t kFeatureOrder[6] = {kOvRenderZBuffer, kOvRenderAlpha,   kOvRenderShading,
                                       kOvRenderFog,     kOvRenderTexture, kOvRenderZTest};

void setStatus(uint8_t bit, bool on) {
  ovRenderContext.status = static_cast<uint8_t>(on ? ovRenderContext.status | bit : ovRenderContext.status & ~bit);
}

// Several bits may be given at once; bits outside the table are ignored. Fog has no status bit and
// goes straight to the primitive system.
void applyFeatures(uint32_t bits, bool on) {
  for (uint32_t feature : kFeatureOrder) {
    if (!(bits & feature)) continue;
    switch (feature) {
      case kOvRenderZBuffer:
        setStatus(kOvZBufferStatus, on);
        ovRenderSetZBuffer();
        break;
      case kOvRenderAlpha:
        setStatus(kOvAlphaStatus, on);
        ovPrimSetAlpha(on);
        break;
      case kOvRenderShading:
        setStatus(kOvShadingStatus, on);
        ovPrimSetShading(on);
        break;
      case kOvRenderFog:
        ovPrimSetFog(on);
        break;
      case kOvRenderTexture:
        setStatus(kOvTextureStatus, on);
        ovPrimSetTexturing(on);
        break;
      default:
        setStatus(kOvZTestStatus, on);
        ovRenderSetZTest();
        break;
    }
  }
}

// Context 1's value goes to context 2 as well; the primitive system fetches it lazily.
void changed() {
  // Only register values are copied. The address words must stay different, since they send each
  // packet to its own context's registers.
  _ov_render_environment& a = renderEnvironment[0];
  _ov_render_environment& b = renderEnvironment[1];
  b.frame = a.frame;
  b.zbuf = a.zbuf;
  b.xyoffset = a.xyoffset;
  b.texFlush = a.texFlush;
  b.test = a.test;
  b.tex0 = a.tex0;
  b.tex1 = a.tex1;
  b.clamp = a.clamp;
  b.scissor = a.scissor;
  b.alpha = a.alpha;
  b.texa = a.texa;
  ovPrimSetNewDrawEnvironment();
}

void buildEnvironment(_ov_render_environment& e, int ctx) {
  // Context 2's registers sit one address after context 1's, so o shifts each per-context address.
  // TEXFLUSH and TEXA serve both contexts and get no shift.
  const uint64_t o = ctx == 2 ? 1 : 0;
  e.vifCommands[0] = 0;
  e.vifCommands[1] = 0;
  e.vifCommands[2] = 0x13000000u;  // FLUSHA
  // Twelve quadwords are the GIF tag and its eleven register writes; another register would raise
  // both counts.
  e.vifCommands[3] = 0x5000000Cu;  // DIRECT 12
  const GsGifTag tag = gsGifTagAd(11, true);
  e.gifTag[0] = tag.lo;
  e.gifTag[1] = tag.hi;
  e.frame = ovFrameFBP | uint64_t{ovFrameFBW} << 16 | uint64_t{ovFramePSM & 0x3F} << 24;
  e.frameAddr = GS_FRAME_1 + o;
  e.zbuf = ovZBufferFBP | uint64_t{ovZBufferPSM & 0xF} << 24;
  e.zbufaddr = GS_ZBUF_1 + o;
  e.xyoffset = 0x6C00 | uint64_t{0x7200} << 32;  // (1728, 1824) in 12.4: 640 x 448 around (2048, 2048)
  e.xyoffsetAddr = GS_XYOFFSET_1 + o;
  e.texFlush = 0;
  e.texFlushAddr = GS_TEXFLUSH;
  e.test = 0x50000;  // ZTE, greater or equal
  e.testAddr = GS_TEST_1 + o;
  e.tex0 = uint64_t{1} << 34 | uint64_t{1} << 61;  // TCC, CLD
  e.tex0Addr = GS_TEX0_1 + o;
  e.tex1 = 0x60;
  e.tex1Addr = GS_TEX1_1 + o;
  // Clamps in S (bits 0-1) and T (bits 2-3): 1 | 1 << 2 = 5.
  e.clamp = 5;
  e.clampAddr = GS_CLAMP_1 + o;
  e.scissor = uint64_t{639} << 16 | uint64_t{447} << 48;
  e.scissorAddr = GS_SCISSOR_1 + o;
  // Blends as (source - destination) * source alpha / 128 + destination.
  e.alpha = 0x44;
  e.alphaAddr = GS_ALPHA_1 + o;
  e.texa = 0x100400080ull;
  e.texaAddr = GS_TEXA;
}

}  // namespace

void ovRenderContextInit() {
  ovRenderContextDisable(kOvRenderAlpha);
  ovRenderContextEnable(kOvRenderZBuffer | kOvRenderTexture);
  ovRenderContext.zTestFunc = ALWAYS;
  ovRenderContext.alphaFunc = ALWAYS;
  ovRenderContext.zBufferFunc = GREATER;
  ovRenderContext.textureFunc = MODULATE;
  ovRenderContextEnable(kOvRenderZTest);
}

void ovRenderContextEnable(uint32_t bits) { applyFeatures(bits, true); }
void ovRenderContextDisable(uint32_t bits) { applyFeatures(bits, false); }

// Takes one feature per call: with several bits set, the first match below wins. The function is
// only recorded; a new z test function reaches the packet when ovRenderSetZTest next runs.
void ovRenderContextSetFunc(uint32_t bits, _ov_render_function function) {
  if (bits & kOvRenderZBuffer) {
    ovRenderContext.zBufferFunc = function;
  } else if (bits & kOvRenderAlpha) {
    ovRenderContext.alphaFunc = function;
  } else if (bits & kOvRenderTexture) {
    ovRenderContext.textureFunc = function;
  } else if (bits & kOvRenderZTest) {
    ovRenderContext.zTestFunc = function;
  }
}

void ovRenderEnvironmentInit() {
  buildEnvironment(renderEnvironment[0], 1);
  buildEnvironment(renderEnvironment[1], 2);
  ovPrimSetNewDrawEnvironment();
}

// The corners are inclusive, so a full 640 x 448 picture is (0, 0, 639, 447). Each value keeps 11
// bits: 2048 would become 0.
void ovRenderSetScissor(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) {
  renderEnvironment[0].scissor =
      (x0 & 0x7FF) | uint64_t{x1 & 0x7FF} << 16 | uint64_t{y0 & 0x7FF} << 32 | uint64_t{y1 & 0x7FF} << 48;
  changed();
}

// Takes whole pixels and stores 12.4 fixed point: x = 1728 gives 27648, which is 0x6C00. From 4096
// on the value wraps in 16 bits.
void ovSetRenderXYOffsetEnv(uint32_t x, uint32_t y) {
  renderEnvironment[0].xyoffset = ((x * 16) & 0xFFFF) | uint64_t{(y * 16) & 0xFFFF} << 32;
  changed();
}

void ovRenderSetTexture(uint32_t tbp, uint32_t tbw, uint32_t psm, uint32_t tw, uint32_t th, uint32_t cbp) {
  // TEX0: TBP0 0-13, TBW 14-19, PSM 20-25, TW 26-29, TH 30-33, CBP 37-50; the other fields stay.
  constexpr uint64_t kFields =
      0x3FFFull | 0x3Full << 14 | 0x3Full << 20 | 0xFull << 26 | 0xFull << 30 | 0x3FFFull << 37;
  uint64_t& t = renderEnvironment[0].tex0;
  t = (t & ~kFields) | (tbp & 0x3FFF) | uint64_t{tbw & 0x3F} << 14 | uint64_t{psm & 0x3F} << 20 |
      uint64_t{tw & 0xF} << 26 | uint64_t{th & 0xF} << 30 | uint64_t{cbp & 0x3FFF} << 37;
  changed();
}

void ovRenderSetZTest() {
  uint32_t ztst;
  switch (ovRenderContext.zTestFunc) {
    case NEVER:
      ztst = 0;
      break;
    case ALWAYS:
      ztst = 1;
      break;
    case GEQUAL:
      ztst = 2;
      break;
    case GREATER:
      ztst = 3;
      break;
    default:
      return;  // not expressible on the GS: TEST stays
  }
  const uint64_t zte = (ovRenderContext.status & kOvZTestStatus) ? 1 : 0;
  // The whole register is replaced, which leaves the alpha test off. With the switch on, ALWAYS
  // gives 1 << 16 | 1 << 17 = 0x30000.
  renderEnvironment[0].test = zte << 16 | uint64_t{ztst} << 17;
  changed();
}

void ovRenderSetZBuffer() {
  const uint64_t zmsk = (ovRenderContext.status & kOvZBufferStatus) ? 0 : 1;
  renderEnvironment[0].zbuf = (renderEnvironment[0].zbuf & ~(uint64_t{1} << 32)) | zmsk << 32;
  changed();
}

void ovRenderSetWrapS(uint32_t mode) {
  renderEnvironment[0].clamp = (renderEnvironment[0].clamp & ~uint64_t{3}) | (mode & 3);
  changed();
}

void ovRenderSetWrapT(uint32_t mode) {
  renderEnvironment[0].clamp = (renderEnvironment[0].clamp & ~uint64_t{0xC}) | uint64_t{mode & 3} << 2;
  changed();
}

void ovRenderGetEnvironment(_ov_render_environment_header* header) {
  // The flip comes first, so the packet handed out belongs to the context that the following
  // primitives name in their PRIM bits. The pointer leads to the live packet, which later setters
  // change, so a caller must copy it to keep this state.
  ovPrimFlipContext();
  header->size = sizeof(_ov_render_environment);
  header->env = &renderEnvironment[ovPrimGetContext() & 1];
}
