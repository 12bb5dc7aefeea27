// Where the picture goes in a window: the largest 4:3 rectangle that fits,
// centred, with black bars on the two other sides, as a television shows
// the console's picture whatever its pixel count.
#pragma once

struct HostRect {
  int x = 0, y = 0, width = 0, height = 0;
};

// The rectangle in a `width` x `height` window; empty for an empty window.
HostRect hostLetterbox(int width, int height);
