#include "tools/qmbuild/common/hi_detail.h"

#include <cstdio>

#include "engine/base/heap.h"
#include "game/model/file_manager.h"
#include "game/model/texture.h"
#include "tools/qmbuild/byte_writer.h"
#include "tools/qmbuild/common/racer_colours.h"
#include "tools/qmbuild/common_master.h"
#include "tools/qmbuild/disc_read_back.h"
#include "tools/qmbuild/master_file_writer.h"

namespace qmbuild {
namespace {

constexpr uint32_t kSide = 128;

// 128 x 128, 8 bits: a fine checker of the colour and a darker shade, with a light stripe down the middle.
bool detailTexture(GfxColour colour, const std::string& name, std::vector<uint8_t>& out, std::string* error) {
  std::vector<uint8_t> indices(kSide * kSide);
  for (uint32_t y = 0; y < kSide; ++y)
    for (uint32_t x = 0; x < kSide; ++x)
      indices[y * kSide + x] = (x >= 56 && x < 72) ? 2 : static_cast<uint8_t>(((x / 8) + (y / 8)) % 2);
  const GfxColour dark{static_cast<uint8_t>(colour.r * 3 / 5), static_cast<uint8_t>(colour.g * 3 / 5),
                       static_cast<uint8_t>(colour.b * 3 / 5), 255};
  GfxFileOptions options;
  options.texName = name;
  return gfxWriteIndexed(kSide, kSide, 8, indices, {colour, dark, {235, 235, 235, 255}}, options, out, error);
}

std::string numbered(const char* format, uint32_t i) {
  char name[40];
  std::snprintf(name, sizeof name, format, i);
  return name;
}

bool container(std::vector<std::vector<uint8_t>>& textures, std::vector<uint8_t>& out, std::string* error) {
  const uint32_t n = static_cast<uint32_t>(textures.size());
  return masterWriteContainer(textures, {0, n}, out, error);
}

}  // namespace

std::string hiRiderName(uint32_t rider) { return numbered("COMMON\\hiRidr%02u.bin", rider + 1); }
std::string hiBikeName(uint32_t bike) { return numbered("COMMON\\hiBike%02u.bin", bike + 1); }

bool hiRiderBytes(uint32_t rider, std::vector<uint8_t>& out, std::string* error) {
  if (rider >= kHiDetailRiders) return fail(error, "there is no rider " + std::to_string(rider));
  std::vector<std::vector<uint8_t>> textures(2);
  for (uint32_t k = 0; k < 2; ++k) {
    if (!detailTexture(shadeOf(riderColour(rider), k ? 0.7f : 1.0f), numbered("hiridr%02u", 2 * rider + k),
                       textures[k], error))
      return false;
  }
  return container(textures, out, error);
}

bool hiBikeBytes(uint32_t bike, std::vector<uint8_t>& out, std::string* error) {
  if (bike >= kHiDetailBikes) return fail(error, "there is no bike " + std::to_string(bike));
  std::vector<std::vector<uint8_t>> textures(1);
  if (!detailTexture(bikeColour(bike), numbered("hibike%02u", bike), textures[0], error))
    return false;
  return container(textures, out, error);
}

bool writeHiDetailFiles(DataFolder& folder) {
  for (uint32_t i = 0; i < kHiDetailRiders + kHiDetailBikes; ++i) {
    const bool rider = i < kHiDetailRiders;
    const uint32_t k = rider ? i : i - kHiDetailRiders;
    const std::string name = rider ? hiRiderName(k) : hiBikeName(k);
    std::vector<uint8_t> bytes;
    std::string error;
    if (!(rider ? hiRiderBytes(k, bytes, &error) : hiBikeBytes(k, bytes, &error))) {
      std::fprintf(stderr, "qmbuild: %s: %s\n", name.c_str(), error.c_str());
      return false;
    }
    if (!folder.addFile(name, bytes)) return false;
  }
  return true;
}

bool verifyHiDetailFiles(const std::string& root) {
  const DiscReadBack disc(root, DiscReadBack::Quiet::kDiscAndLoader);
  CFileManager fm;
  for (uint32_t i = 0; i < kHiDetailRiders + kHiDetailBikes; ++i) {
    const bool rider = i < kHiDetailRiders;
    const std::string name = rider ? hiRiderName(i) : hiBikeName(i - kHiDetailRiders);
    void* file = fm.loadFile(name.c_str());
    bool ok = file != nullptr && fm.getSubfileCountForLabel(file, 0) == (rider ? 2 : 1);
    for (int32_t k = 0; ok && k < fm.getSubfileCountForLabel(file, 0); ++k) {
      CTexture texture(static_cast<_FS_BITMAP*>(fm.loadSubFileLabel(file, 0, static_cast<unsigned>(k))),
                       fm.getSubFileLength(file, static_cast<unsigned>(k)));
      ok = texture.fsBitmap.width == kSide && texture.fsBitmap.height == kSide;
    }
    x_free(file);
    if (!ok) {
      std::fprintf(stderr, "qmbuild: %s does not load with its textures\n", name.c_str());
      return false;
    }
  }
  return true;
}

}  // namespace qmbuild
