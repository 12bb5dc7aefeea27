// The render context and the render environments (GS register packets of
// both contexts) that the 2D primitive system puts into its buffers.
//
// The context is a record of feature switches (z write, alpha, texturing,
// shading, z test) and functions; only the z write, the z test and its
// function reach the GS. Each environment is a 13-quadword packet (VIF codes,
// a GIF tag, eleven A+D pairs: FRAME, ZBUF, XYOFFSET, TEXFLUSH, TEST, TEX0,
// TEX1, CLAMP, SCISSOR, ALPHA, TEXA). The setters write context 1's register,
// copy the value to context 2 and tell the primitive system to fetch an
// environment before its next primitive; ovRenderGetEnvironment switches the
// primitive system's context and hands out that context's packet.
#pragma once

#include <cstdint>

enum _ov_render_function : uint8_t {
  NEVER = 0,
  ALWAYS = 1,
  LESS = 2,
  LEQUAL = 3,
  EQUAL = 4,
  GEQUAL = 5,
  GREATER = 6,
  NOTEQUAL = 7,
  MODULATE = 8,
  DECAL = 9,
  HIGHLIGHT = 10,
  HIGHTLIGT2 = 11,
};

// Status bits of the context record.
constexpr uint8_t kOvZBufferStatus = 1, kOvAlphaStatus = 2, kOvTextureStatus = 4, kOvShadingStatus = 8,
                  kOvZTestStatus = 16;
// Feature bits of Enable/Disable/SetFunc.
constexpr uint32_t kOvRenderZBuffer = 1, kOvRenderAlpha = 2, kOvRenderTexture = 4, kOvRenderShading = 8,
                   kOvRenderFog = 16, kOvRenderZTest = 32;

struct _ov_render_context {
  uint8_t status;
  _ov_render_function zBufferFunc, alphaFunc, textureFunc, zTestFunc;
};
extern _ov_render_context ovRenderContext;

struct alignas(16) _ov_render_environment {
  uint32_t vifCommands[4];  // NOP, NOP, FLUSHA, DIRECT 12
  uint64_t gifTag[2];       // PACKED, NREG 1, A+D, NLOOP 11, EOP
  uint64_t frame, frameAddr;
  uint64_t zbuf, zbufaddr;
  uint64_t xyoffset, xyoffsetAddr;
  uint64_t texFlush, texFlushAddr;
  uint64_t test, testAddr;
  uint64_t tex0, tex0Addr;
  uint64_t tex1, tex1Addr;
  uint64_t clamp, clampAddr;
  uint64_t scissor, scissorAddr;
  uint64_t alpha, alphaAddr;
  uint64_t texa, texaAddr;
};
static_assert(sizeof(_ov_render_environment) == 208, "thirteen quadwords");

struct _ov_render_environment_header {
  uint32_t size;
  _ov_render_environment* env;
};

extern _ov_render_environment renderEnvironment[2];

void ovRenderContextInit();
void ovRenderContextEnable(uint32_t bits);
void ovRenderContextDisable(uint32_t bits);
void ovRenderContextSetFunc(uint32_t bits, _ov_render_function function);
void ovRenderEnvironmentInit();
void ovRenderSetScissor(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1);
void ovSetRenderXYOffsetEnv(uint32_t x, uint32_t y);
void ovRenderSetTexture(uint32_t tbp, uint32_t tbw, uint32_t psm, uint32_t tw, uint32_t th, uint32_t cbp);
void ovRenderSetZTest();
void ovRenderSetZBuffer();
void ovRenderSetWrapS(uint32_t mode);
void ovRenderSetWrapT(uint32_t mode);
void ovRenderGetEnvironment(_ov_render_environment_header* header);
