// The device library: resets and modes of VU0, VIF0, VIF1 and the GIF.
#pragma once

void sceDevVif0Reset();
void sceDevVu0Reset();
void sceDevVif1Reset();
void sceDevVu1Reset();
// GIF_MODE bit 2 (intermittent mode) set or cleared.
void sceDevGifPutImtMode(int on);
