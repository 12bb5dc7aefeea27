/*
 * Resets the texture manager's counters and default draw environments, once at start-up and then
 * for each frame.
 */
#include "engine/texture_memory.h"

#include "engine/display_env.h"
#include "engine/draw_env.h"
#include "engine/engine_init.h"

uint32_t ovTextureFrame = 0;

void ovTextureInitTextureManager() {
  ovDrawEnvSelectPool(0);
  ovTextureFrame = 0;
  ovTextureContextCount = 0;
  ovSetDefaultDrawEnv1();
  ovSetDefaultDrawEnv2();
}

void ovTextureResetTextureManager() {
  ovTextureContextCount = 0;
  ovTextureFrame += 1;
  // Frames alternate between two pools: frame 6 selects 0, frame 7 selects 1.
  ovDrawEnvSelectPool(static_cast<uint32_t>(ovEngineFrame & 1));
  ovSetDefaultDrawEnv1();
  ovSetDefaultDrawEnv2();
  ovDisplayResetClearBuffers();
}
