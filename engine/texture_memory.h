// Texture memory: the ring of GS blocks that textures stream into every
// frame, and its per-frame reset.
//
// So far only the frame duties are here: the manager's start-up and the
// reset at every frame begin point the draw-environment pools at the new
// frame's half, zero the context count, rebuild both default draw
// environments and reset the display's clear buffers. Texture loading, the
// ring and render targets come with the texture manager proper.
#pragma once

#include <cstdint>

extern uint32_t ovTextureFrame;

void ovTextureInitTextureManager();
void ovTextureResetTextureManager();
