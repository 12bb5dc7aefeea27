// The common master file "COMMON\qm02dat.bin": the rider and bike motions
// (0-70), the bike and rider collision meshes (71-74), the rider and bike
// models (75-82), the rider and bike textures (labels 3-6), the particle
// textures, the race images, the race's fonts, the HUD's 3D arrow (203) and
// the stunt tree (222), in the sub-file map of docs/formats.md. Every
// sub-file no reader uses is empty. Built the same way on every run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/qmbuild/data_folder.h"
#include "tools/qmbuild/graphics_file_writer.h"

constexpr const char* kCommonMasterName = "COMMON\\qm02dat.bin";
constexpr uint32_t kCommonSubFiles = 223;
const std::vector<uint32_t>& commonLabelStart();

// Sub-file indices the game reads.
constexpr uint32_t kCommonBikeChassis = 71, kCommonBikeWheel = 72, kCommonBikeCrashBody = 73, kCommonRiderBody = 74;
constexpr uint32_t kCommonMudTexture = 136, kCommonDustTexture = 137, kCommonTrailTexture = 142;
constexpr uint32_t kCommonStuntTree = 222;
struct CommonFont {
  uint32_t index;
  const char* name;
};
const std::vector<CommonFont>& commonFonts();

// The rider and bike kinds that have textures in labels 3-6.
constexpr uint32_t kCommonRiderKinds = 9, kCommonBikeKinds = 13;

// The sub-files that hold data (all others are empty), in index order.
std::vector<uint32_t> commonFilledIndices();

// The whole file; false and a reason when a part cannot be written.
bool commonMasterBytes(std::vector<uint8_t>& out, std::string* error);
bool writeCommonMaster(DataFolder& folder);
// Mounts `root` as the disc and loads the file through the game's readers:
// the file manager, the motions (ovAnimValidate on their skeletons), the
// collision meshes, the models (geoValidate and the skeleton they carry), the
// textures and race images, the font loader and the stunt tree (CStuntMgr),
// and checks that every other sub-file is empty; then writes the award set of every track kind
// and reads it back through the track-bonus reader.
// False, with the first refusal on stderr, unless all of it loads.
bool verifyCommonMaster(const std::string& root);
