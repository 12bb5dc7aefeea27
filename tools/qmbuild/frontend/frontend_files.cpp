#include "tools/qmbuild/frontend/frontend_files.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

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

bool made(bool ok, const char* name, const std::string& error) {
  if (!ok) std::fprintf(stderr, "qmbuild: %s: %s\n", name, error.c_str());
  return ok;
}

bool readHost(const std::string& root, const std::string& discName, std::vector<uint8_t>& out) {
  std::ifstream in(DataFolder::hostPath(root, discName), std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "qmbuild: %s cannot be read back\n", discName.c_str());
    return false;
  }
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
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
  std::vector<uint8_t> exp;
  if (!readHost(root, kExpName, exp)) return false;
  std::string error;
  if (!uiLoadResourceBack(exp, &error)) return made(false, kExpName, error);
  std::vector<std::string> faults;
  if (!checkFrontendExp(exp, faults)) {
    for (const std::string& f : faults) std::fprintf(stderr, "qmbuild: %s: %s\n", kExpName, f.c_str());
    return false;
  }
  std::vector<MenuSoundFile> sounds;
  if (!made(menuSoundFiles(sounds, &error), "FRONTEND\\SOUND", error)) return false;
  for (const MenuSoundFile& s : sounds) {
    std::vector<uint8_t> bytes;
    if (!readHost(root, s.discName, bytes)) return false;
    if (!validateSampleFile(bytes.data(), bytes.size(), &error)) return made(false, s.discName.c_str(), error);
  }
  const DiscReadBack disc(root, DiscReadBack::Quiet::kDisc);
  for (const char* name : {kLoadScreenName, kLoadBarName}) {
    _FS_BITMAP loaded{};
    if (!fsLoadBitmap(&loaded, name)) return made(false, name, "does not load back as a bitmap");
    x_free(fsBitmapPixels(&loaded));
  }
  return true;
}

}  // namespace fedata
