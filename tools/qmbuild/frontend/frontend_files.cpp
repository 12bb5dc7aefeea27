/*
 * Builds the front end's data files in memory and hands them to the data folder, then, in a
 * separate pass, loads them from a written tree to prove that they can be read. Both passes give
 * up at the first file that fails. The check synthesises the sounds again and compares them byte
 * for byte, so the synthesis has to give the same bytes on each run; the screen file and the
 * bitmaps are loaded but not compared with fresh copies.
 */
#include "tools/qmbuild/frontend/frontend_files.h"

#include <cstdio>
#include <vector>

#include "engine/base/device_table.h"
#include "engine/base/heap.h"
#include "engine/files/graphics_file.h"
#include "tools/qmbuild/disc_read_back.h"
#include "tools/qmbuild/frontend/content_rules.h"
#include "tools/qmbuild/frontend/frontend_exp.h"
#include "tools/qmbuild/frontend/loading_screen.h"
#include "tools/qmbuild/frontend/menu_sounds.h"
#include "tools/qmbuild/sample_file.h"
#include "tools/qmbuild/ui_resource_writer.h"

namespace fedata {

namespace {

// Passes ok through, so a step can be reported and tested in one expression. The error comes in by
// reference, so text the step writes while the arguments are being evaluated is still seen here.
bool made(bool ok, const char* name, const std::string& error) {
  if (!ok) std::fprintf(stderr, "qmbuild: %s: %s\n", name, error.c_str());
  return ok;
}

// The whole file through the engine's loader; false, with a line on stderr, when it cannot be read.
bool loadWhole(const char* name, std::vector<uint8_t>& out) {
  int length = 0;
  void* block = x_LoadFileLength(name, &length);
  if (block == nullptr) {
    std::fprintf(stderr, "qmbuild: %s cannot be read back\n", name);
    return false;
  }
  const auto* bytes = static_cast<const uint8_t*>(block);
  out.assign(bytes, bytes + length);
  // The caller has its own copy by now, so the loader's block goes back to the engine's heap.
  x_free(block);
  return true;
}

}  // namespace

bool writeFrontendFiles(DataFolder& folder) {
  std::string error;
  std::vector<uint8_t> exp, screen, bar;
  if (!made(frontendExpFile(exp, &error), kExpName, error) || !folder.addFile(kExpName, exp)) return false;
  std::vector<MenuSoundFile> sounds;
  if (!made(menuSoundFiles(sounds, &error), "FRONTEND\\SOUND", error)) return false;
  for (const MenuSoundFile& s : sounds)
    if (!folder.addFile(s.discName, s.bytes)) return false;
  if (!made(loadingScreenFile(screen, &error), kLoadScreenName, error) || !folder.addFile(kLoadScreenName, screen))
    return false;
  return made(loadingBarFile(bar, &error), kLoadBarName, error) && folder.addFile(kLoadBarName, bar);
}

bool verifyFrontendFiles(const std::string& root) {
  // Read through the disc device under the names the game uses, whose case differs from the folder's.
  const DiscReadBack disc(root, DiscReadBack::Quiet::kDisc);
  std::vector<uint8_t> exp;
  if (!loadWhole(kGameExpName, exp)) return false;
  std::string error;
  if (!uiLoadResourceBack(exp, &error)) return made(false, kExpName, error);
  std::vector<std::string> faults;
  // A rule check can find several faults, and they are all printed before giving up.
  if (!checkFrontendExp(exp, faults)) {
    for (const std::string& f : faults) std::fprintf(stderr, "qmbuild: %s: %s\n", kExpName, f.c_str());
    return false;
  }
  std::vector<MenuSoundFile> sounds;
  if (!made(menuSoundFiles(sounds, &error), "FRONTEND\\SOUND", error)) return false;
  for (const MenuSoundFile& s : sounds) {
    std::vector<uint8_t> bytes;
    if (!loadWhole(s.discName.c_str(), bytes)) return false;
    // When the bytes differ the validator is skipped and adds no reason, hence the fixed text for
    // an empty error.
    if (bytes != s.bytes || !validateSampleFile(bytes.data(), bytes.size(), &error))
      return made(false, s.discName.c_str(), error.empty() ? "reads back changed" : error);
  }
  for (const char* name : {kGameLoadScreenName, kGameLoadBarName}) {
    _FS_BITMAP loaded{};
    if (!fsLoadBitmap(&loaded, name)) return made(false, name, "does not load back as a bitmap");
    // The pixels outlive the local bitmap header, so they are freed on each pass.
    x_free(fsBitmapPixels(&loaded));
  }
  return true;
}

}  // namespace fedata
