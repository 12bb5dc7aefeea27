// qmbuild: writes every data file the game reads into a folder that stands for the disc.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/base/device_table.h"
#include "platform/host/input_file.h"
#include "tools/qmbuild/common/hi_detail.h"
#include "tools/qmbuild/common/sound_txt.h"
#include "tools/qmbuild/common_master.h"
#include "tools/qmbuild/data_folder.h"
#include "tools/qmbuild/font_writer.h"
#include "tools/qmbuild/frontend/content_rules.h"
#include "tools/qmbuild/frontend/frontend_files.h"
#include "tools/qmbuild/fuzz_seeds.h"
#include "tools/qmbuild/geo_writer.h"
#include "tools/qmbuild/music/music.h"
#include "tools/qmbuild/sample_bitmaps.h"
#include "tools/qmbuild/sample_sounds.h"
#include "tools/qmbuild/sound/audio_files.h"
#include "tools/qmbuild/system_files.h"
#include "tools/qmbuild/tracks/track_map.h"
#include "tools/qmbuild/tracks/world_writer.h"
#include "tools/qmbuild/ui_resource_writer.h"
#include "tools/qmbuild/validate.h"
#include "tools/qmbuild/world/debug_terrain.h"
#include "tools/qmbuild/world/oval_track.h"

namespace {
// Goes to stdout for --help, which exits with 0, and to stderr after a usage error.
const char kUsage[] =
    "usage: qmbuild --out DIR\n"
    "  --out DIR   write the game's data folder to DIR (created when missing)\n"
    "  --help      show this text\n"
    "  --check-exp FILE  check a screen resource file: \"OK\" and status 0, or one line per error and status 1\n"
    "  --check-frontend FILE  check the front end's screen file: the library's check and its content rules\n"
    "                  (node ids, buttons and links, fonts, sprites, look): \"OK\" and status 0, or one line per\n"
    "                  breach and status 1\n"
    "  --validate DIR  load a data folder through the game's readers: \"OK\" and status 0, or one line per\n"
    "                  refusal (file and rule) and status 1\n"
    "  --map TRACK FILE  draw track TRACK (any track code, such as b01 or i07) from above into the PNG FILE\n"
    "  --fuzz-seeds DIR  write the fuzz targets' seed inputs, one folder per target, into DIR\n";
}  // namespace

// Reads the options from left to right. The help, check, validate, map and seed modes act at once
// and return, so later options are not looked at and an earlier --out has no effect. With only
// --out, the whole folder is built in a fixed order and the first failing step ends the run.
// Status 0 is success, 1 a failed write or check, 2 a usage error.
int main(int argc, char** argv) {
  std::string out;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0) {
      std::fputs(kUsage, stdout);
      return 0;
    }
    // Without its argument the option fails this test and falls through to the unknown or
    // incomplete message at the loop's end; the other options that take arguments work the same
    // way.
    if (std::strcmp(argv[i], "--check-exp") == 0 && i + 1 < argc) {
      // Each mode that goes on to check, draw or write calls this first; --help and usage errors
      // return without it.
      x_Init();
      std::vector<std::string> lines;
      const bool ok = uiCheckResourceFile(argv[i + 1], &lines);
      for (const std::string& line : lines) std::printf("%s\n", line.c_str());
      if (ok) std::printf("OK\n");
      return ok ? 0 : 1;
    }
    if (std::strcmp(argv[i], "--check-frontend") == 0 && i + 1 < argc) {
      x_Init();
      std::vector<uint8_t> file;
      char why[256];
      if (!readInputFile(argv[i + 1], kLargestScreenFile, &file, why, sizeof why)) {
        std::printf("%s: %s\n", argv[i + 1], why);
        return 1;
      }
      std::vector<std::string> faults;
      const bool ok = fedata::checkFrontendExp(file, faults);
      // The file name is put before each breach here, whereas --check-exp prints the library's
      // lines as they come.
      for (const std::string& line : faults) std::printf("%s: %s\n", argv[i + 1], line.c_str());
      if (ok) std::printf("OK\n");
      return ok ? 0 : 1;
    }
    if (std::strcmp(argv[i], "--validate") == 0 && i + 1 < argc) {
      x_Init();
      std::vector<std::string> problems;
      const bool ok = validateDataFolder(argv[i + 1], problems);
      for (const std::string& line : problems) std::printf("%s\n", line.c_str());
      if (ok) std::printf("OK\n");
      return ok ? 0 : 1;
    }
    // Takes two arguments, the track code and then the PNG's path, so both must be present.
    if (std::strcmp(argv[i], "--map") == 0 && i + 2 < argc) {
      x_Init();
      std::string error;
      if (!tracks::writeTrackMap(argv[i + 1], argv[i + 2], &error)) {
        std::fprintf(stderr, "qmbuild: %s\n", error.c_str());
        return 1;
      }
      return 0;
    }
    if (std::strcmp(argv[i], "--fuzz-seeds") == 0 && i + 1 < argc) {
      x_Init();
      return writeFuzzSeeds(argv[i + 1]) ? 0 : 1;
    }
    if (std::strcmp(argv[i], "--out") == 0 && i + 1 < argc) {
      // Stepping i past the value means it is not read as an option: "--out --help" names a folder
      // "--help". If --out is repeated, the last one counts.
      out = argv[++i];
      continue;
    }
    std::fprintf(stderr, "qmbuild: unknown or incomplete option '%s'\n%s", argv[i], kUsage);
    return 2;
  }
  // Catches a missing --out and one given an empty string alike.
  if (out.empty()) {
    std::fprintf(stderr, "qmbuild: --out DIR is required\n%s", kUsage);
    return 2;
  }

  x_Init();
  // The writers add files through this object, while the verify calls take the plain path in out.
  DataFolder folder(out);
  std::vector<SampleBitmap> bitmaps;
  // The || chain fixes the order: the bitmaps are made before they are written, and the same
  // vector then serves as the reference for the read-back.
  if (!writeSystemFiles(folder) || !makeSampleBitmaps(bitmaps) || !writeSampleBitmaps(folder, bitmaps)) return 1;
  // What was written must load back through the game's own readers.
  if (!verifySampleBitmaps(out, bitmaps)) return 1;
  if (!writeSampleSounds(folder)) return 1;
  // The verify half runs only when the write half succeeded; the other write and verify pairs
  // below rely on the same short circuit.
  if (!writeAudioFiles(folder) || !verifyAudioFiles(out)) return 1;
  if (!writeLooseFonts(folder) || !verifyLooseFonts(out)) return 1;
  if (!fedata::writeFrontendFiles(folder) || !fedata::verifyFrontendFiles(out)) return 1;
  // Debugging models: a lit cube and a tile for the instanced grid, checked through the engine's own fix-up.
  for (const auto& [name, mesh] : {std::pair<const char*, GeoMesh>{"DEBUG\\CUBE.GEO", geoCubeMesh(60)},
                                   std::pair<const char*, GeoMesh>{"DEBUG\\GRID.GEO", geoTileMesh(20)}}) {
    std::vector<uint8_t> block;
    std::string error;
    // Both calls put their reason in the same string, and the second runs only on a block the
    // first has written. Nothing reaches the folder until both pass.
    if (!geoWriteBlock(mesh, GeoBlockKind::kPlain, block, &error) || !geoCheckBlock(block, &error)) {
      std::fprintf(stderr, "qmbuild: %s: %s\n", name, error.c_str());
      return 1;
    }
    if (!folder.addFile(name, block)) return 1;
  }
  if (!writeCommonMaster(folder) || !verifyCommonMaster(out)) return 1;
  if (!qmbuild::writeHiDetailFiles(folder) || !qmbuild::verifyHiDetailFiles(out)) return 1;
  if (!qmbuild::writeSoundTxt(folder)) return 1;
  if (!qmbuild::writeMusicFiles(folder)) return 1;
  if (!writeDebugTerrain(folder) || !verifyDebugTerrain(out)) return 1;
  if (!writeOval(folder) || !verifyOval(out)) return 1;
  if (!tracks::writeTrackWorlds(folder)) return 1;
  // Each world and alias read back and held to the track rules.
  std::vector<std::string> problems;
  // Runs over the whole folder, so it has to follow all the writers above and come before
  // finish(). The refusals go to stderr here, but to stdout under --validate.
  if (!validateDataFolder(out, problems)) {
    for (const std::string& line : problems) std::fprintf(stderr, "%s\n", line.c_str());
    return 1;
  }
  // The manifest is written last: its presence says the folder is complete.
  return folder.finish() ? 0 : 1;
}
