#include "platform/host/letterbox.h"

HostRect hostLetterbox(int width, int height) {
  HostRect r;
  if (width <= 0 || height <= 0) return r;
  // 64-bit products: a window is never that large, but a size read from a bad event might be.
  if (static_cast<long long>(width) * 3 > static_cast<long long>(height) * 4) {
    r.height = height;
    r.width = static_cast<int>(static_cast<long long>(height) * 4 / 3);
  } else {
    r.width = width;
    r.height = static_cast<int>(static_cast<long long>(width) * 3 / 4);
  }
  r.x = (width - r.width) / 2;
  r.y = (height - r.height) / 2;
  return r;
}
