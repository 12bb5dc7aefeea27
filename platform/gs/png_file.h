// PNG files of GS pictures (libpng).
//
// gsWritePng saves an RGBA picture (R, G, B, A bytes, row by row) as an
// 8-bit RGB PNG: the alpha byte is dropped, since the console's display
// shows no alpha. gsReadPng reads any PNG of the expected size back as RGBA
// with alpha 255, for tests and tools that compare pictures. Both return
// false, after printing why, when the file cannot be written or read.
#pragma once

#include <cstdint>

bool gsWritePng(const char* path, const uint8_t* rgba, uint32_t width, uint32_t height);
bool gsReadPng(const char* path, uint8_t* rgba, uint32_t width, uint32_t height);
