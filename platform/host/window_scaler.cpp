/*
 * Converts an RGBA picture on the CPU into the window's own pixel layout. scale() checks its input
 * with fits(), calls rebuildMaps() when either size differs from the last accepted call, paints
 * the bars, then fills the rectangle row by row through the two lookup maps. The maps and fit_
 * persist between calls, so a rejected call leaves the previous placement in place.
 */
#include "platform/host/window_scaler.h"

#include <bit>
#include <cstring>

namespace {

bool wholeByte(uint32_t mask) { return mask != 0 && std::popcount(mask) == 8 && std::countr_zero(mask) % 8 == 0; }

// The picture pixel whose area holds the centre of window pixel i of n: floor((i + 0.5) x size / n).
uint32_t nearest(int i, int size, int n) {
  // Counting in half pixels keeps the centre an integer. With 448 picture rows on 720 window rows,
  // i = 2 gives 5 x 448 / 1440 = 1, and the last, i = 719, gives 1439 x 448 / 1440 = 447, so the
  // result stays below size.
  return static_cast<uint32_t>((static_cast<int64_t>(2 * i + 1) * size) / (2 * static_cast<int64_t>(n)));
}

}  // namespace

bool WindowScaler::fits(const WindowBuffer& b) {
  if (b.pixels == nullptr || b.width <= 0 || b.height <= 0 || b.pitch < b.width * 4) return false;
  if (!wholeByte(b.redMask) || !wholeByte(b.greenMask) || !wholeByte(b.blueMask)) return false;
  if (b.alphaMask != 0 && !wholeByte(b.alphaMask)) return false;
  // No two colour masks may be equal and none may share a bit with alpha, otherwise the OR in
  // scale() would mix channels.
  return ((b.redMask | b.greenMask | b.blueMask) & b.alphaMask) == 0 && b.redMask != b.greenMask &&
         b.greenMask != b.blueMask && b.redMask != b.blueMask;
}

void WindowScaler::rebuildMaps(int width, int height, const WindowBuffer& buffer) {
  pictureWidth_ = width;
  pictureHeight_ = height;
  bufferWidth_ = buffer.width;
  bufferHeight_ = buffer.height;
  fit_ = hostLetterbox(buffer.width, buffer.height);
  columns_.resize(static_cast<size_t>(fit_.width));
  rows_.resize(static_cast<size_t>(fit_.height));
  for (int x = 0; x < fit_.width; ++x) columns_[static_cast<size_t>(x)] = nearest(x, width, fit_.width);
  for (int y = 0; y < fit_.height; ++y) rows_[static_cast<size_t>(y)] = nearest(y, height, fit_.height);
}

bool WindowScaler::scale(const uint8_t* rgba, int width, int height, const WindowBuffer& buffer) {
  if (rgba == nullptr || width <= 0 || height <= 0 || !fits(buffer)) return false;
  if (width != pictureWidth_ || height != pictureHeight_ || buffer.width != bufferWidth_ ||
      buffer.height != bufferHeight_)
    rebuildMaps(width, height, buffer);
  const int rs = std::countr_zero(buffer.redMask), gs = std::countr_zero(buffer.greenMask),
            bs = std::countr_zero(buffer.blueMask);
  // On its own this is a black pixel with full alpha, or plain 0 when the buffer has no alpha
  // mask.
  const uint32_t opaque = buffer.alphaMask;
  // The bars: whole rows above and below, the sides of the rectangle's rows.
  for (int y = 0; y < buffer.height; ++y) {
    uint8_t* row = buffer.pixels + static_cast<size_t>(y) * static_cast<size_t>(buffer.pitch);
    if (y < fit_.y || y >= fit_.y + fit_.height) {
      for (int x = 0; x < buffer.width; ++x) std::memcpy(row + static_cast<size_t>(x) * 4, &opaque, 4);
      continue;
    }
    for (int x = 0; x < fit_.x; ++x) std::memcpy(row + static_cast<size_t>(x) * 4, &opaque, 4);
    for (int x = fit_.x + fit_.width; x < buffer.width; ++x) std::memcpy(row + static_cast<size_t>(x) * 4, &opaque, 4);
  }
  const uint8_t* previousSource = nullptr;
  const uint8_t* previousRow = nullptr;
  for (int y = 0; y < fit_.height; ++y) {
    uint8_t* out = buffer.pixels + static_cast<size_t>(fit_.y + y) * static_cast<size_t>(buffer.pitch) +
                   static_cast<size_t>(fit_.x) * 4;
    const uint8_t* source = rgba + static_cast<size_t>(rows_[static_cast<size_t>(y)]) * static_cast<size_t>(width) * 4;
    // Map entries never decrease, so window rows showing the same picture row are neighbours. At
    // 448 to 720, rows 0 and 1 both map to picture row 0, and row 1 is copied.
    if (source == previousSource) {
      std::memcpy(out, previousRow, static_cast<size_t>(fit_.width) * 4);
      continue;
    }
    for (int x = 0; x < fit_.width; ++x) {
      const uint8_t* p = source + static_cast<size_t>(columns_[static_cast<size_t>(x)]) * 4;
      const uint32_t pixel = uint32_t{p[0]} << rs | uint32_t{p[1]} << gs | uint32_t{p[2]} << bs | opaque;
      std::memcpy(out + static_cast<size_t>(x) * 4, &pixel, 4);
    }
    previousSource = source;
    previousRow = out;
  }
  return true;
}
