/*
 * Builds the rider and bike texture containers, adds them to the data folder and later proves that
 * they load. The two bytes functions draw each sheet at kSide and pack the results under one
 * label. Writing and verifying walk the same single index, riders first and then bikes, and both
 * stop at the first failure.
 */
#include "tools/qmbuild/common/hi_detail.h"

#include <cstdio>

#include "engine/base/heap.h"
#include "game/model/file_manager.h"
#include "game/model/texture.h"
#include "tools/qmbuild/byte_writer.h"
#include "tools/qmbuild/common/racer_sheets.h"
#include "tools/qmbuild/disc_read_back.h"
#include "tools/qmbuild/master_file_writer.h"

namespace qmbuild {
namespace {

// Used both to draw the sheets and to check them after loading, so the two sides cannot drift
// apart.
constexpr uint32_t kSide = 128;

std::string numbered(const char* format, uint32_t i) {
  char name[40];
  std::snprintf(name, sizeof name, format, i);
  return name;
}

bool container(std::vector<std::vector<uint8_t>>& textures, std::vector<uint8_t>& out, std::string* error) {
  const uint32_t n = static_cast<uint32_t>(textures.size());
  // Label 0 starts at sub-file 0 and n marks its end, so it holds every texture given.
  return masterWriteContainer(textures, {0, n}, out, error);
}

}  // namespace

std::string hiRiderName(uint32_t rider) { return numbered("COMMON\\hiRidr%02u.bin", rider + 1); }
std::string hiBikeName(uint32_t bike) { return numbered("COMMON\\hiBike%02u.bin", bike + 1); }

bool hiRiderBytes(uint32_t rider, std::vector<uint8_t>& out, std::string* error) {
  if (rider >= kHiDetailRiders) return fail(error, "there is no rider " + std::to_string(rider));
  std::vector<std::vector<uint8_t>> textures(2);
  for (uint32_t k = 0; k < 2; ++k) {
    // Texture names run on across riders, two each: rider 3 gets hiridr06 and hiridr07, so no two
    // riders share one.
    if (!sheets::riderSheet(rider, k ? sheets::RiderSheet::kGear : sheets::RiderSheet::kSuit, kSide,
                            numbered("hiridr%02u", 2 * rider + k), textures[k], error))
      return false;
  }
  return container(textures, out, error);
}

bool hiBikeBytes(uint32_t bike, std::vector<uint8_t>& out, std::string* error) {
  if (bike >= kHiDetailBikes) return fail(error, "there is no bike " + std::to_string(bike));
  std::vector<std::vector<uint8_t>> textures(1);
  if (!sheets::bikeSheet(bike, kSide, numbered("hibike%02u", bike), textures[0], error)) return false;
  return container(textures, out, error);
}

bool writeHiDetailFiles(DataFolder& folder) {
  for (uint32_t i = 0; i < kHiDetailRiders + kHiDetailBikes; ++i) {
    const bool rider = i < kHiDetailRiders;
    // The index runs through the riders first: 8 is the last rider, 9 is bike 0 and 20 is bike 11.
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
    // The null test comes first, so a file that did not load is never asked for its count.
    bool ok = file != nullptr && fm.getSubfileCountForLabel(file, 0) == (rider ? 2 : 1);
    // A texture of the wrong size clears ok and ends the loop. Each CTexture lives for one pass,
    // so none is left when the file is freed.
    for (int32_t k = 0; ok && k < fm.getSubfileCountForLabel(file, 0); ++k) {
      CTexture texture(static_cast<_FS_BITMAP*>(fm.loadSubFileLabel(file, 0, static_cast<unsigned>(k))),
                       fm.getSubFileLength(file, static_cast<unsigned>(k)));
      ok = texture.fsBitmap.width == kSide && texture.fsBitmap.height == kSide;
    }
    // Freed before ok is tested, so a refused file is released as well.
    x_free(file);
    if (!ok) {
      std::fprintf(stderr, "qmbuild: %s does not load with its textures\n", name.c_str());
      return false;
    }
  }
  return true;
}

}  // namespace qmbuild
