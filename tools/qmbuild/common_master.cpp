/*
 * Assembles the common master file in memory, writes it to the data folder and loads it back to
 * check it. commonMasterBytes fills one byte vector per sub-file index and hands them to the
 * container writer together with the label starts. verifyCommonMaster reads the written file
 * through the game's own loaders. commonFilledIndices states separately which indices hold data,
 * so a sub-file added to the builder has to be added there too, or the check refuses the file.
 */
#include "tools/qmbuild/common_master.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/anim/anim.h"
#include "engine/base/heap.h"
#include "engine/geometry/geo_block.h"
#include "engine/text/font.h"
#include "game/model/file_manager.h"
#include "game/model/phys_collide.h"
#include "game/model/texture.h"
#include "game/records/stunt_tree.h"
#include "physics/dynamics/rigid_body.h"
#include "tools/qmbuild/collision_writer.h"
#include "tools/qmbuild/common/motions.h"
#include "tools/qmbuild/common/race_images.h"
#include "tools/qmbuild/common/racer_sheets.h"
#include "tools/qmbuild/common/rider_bike_models.h"
#include "tools/qmbuild/disc_read_back.h"
#include "tools/qmbuild/font_writer.h"
#include "tools/qmbuild/graphics_file_writer.h"
#include "tools/qmbuild/master_file_writer.h"
#include "tools/qmbuild/records/bonus_block_writer.h"
#include "tools/qmbuild/records/stunt_tree_writer.h"

namespace {

constexpr uint32_t kRiders = kCommonRiderKinds, kBikes = kCommonBikeKinds;
constexpr uint32_t kRiderTexturesA = 3, kRiderTexturesB = 4, kBikeTexturesA = 5, kBikeTexturesB = 6;

// The bike's and rider's convex boxes (m): full sizes and centre in the body's frame. The bike's (71, 73)
// are in its chassis frame (x right, y forward, z up): the chassis box's volume centroid is the point the
// bike offsets its display origin by, so adding the mesh re-centres the body there. The rider's (74) is in
// the same frame, the one the bike and rider views turn the models into.
struct BoxEntry {
  uint32_t index;
  float size[3];
  float centre[3];
};
// The rider's box, 0.7 m square and 1.4 m tall along the spine, stands on the waist of the rider's skeleton,
// as the crash body's ground-test box does.
const BoxEntry kRiderBox = {
    kCommonRiderBody,
    {0.7f, 0.7f, 1.4f},
    {qmbuild::riderWaistInBodyFrame().x, qmbuild::riderWaistInBodyFrame().y, qmbuild::riderWaistInBodyFrame().z}};
// The two bike centres are repeated in bikeMeshesFit, so change both places. kRiderBox gets its
// centre from function calls and is copied here, so it has to stay defined above this table.
const BoxEntry kBoxes[] = {
    {kCommonBikeChassis, {0.30f, 1.40f, 0.50f}, {0.0f, 0.7f, 0.6f}},
    {kCommonBikeCrashBody, {0.58f, 2.2f, 1.2f}, {0.0f, 0.74f, 0.3f}},
    kRiderBox,
};
constexpr int kWheelSides = 16;
constexpr float kWheelRadius = 0.36f, kWheelWidth = 0.2f;

}  // namespace

namespace {

// 32 x 32, 8 bits: a round blob whose index is its coverage, fading to transparent at the rim.
bool blobTexture(GfxColour colour, const std::string& name, std::vector<uint8_t>& out, std::string* error) {
  std::vector<uint8_t> indices(32 * 32);
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      // The centre, 15.5, lies between pixels 15 and 16, which keeps the blob symmetric. The four
      // middle pixels have r = 0.044 and get index 233.
      const float r = std::hypot(static_cast<float>(x) - 15.5f, static_cast<float>(y) - 15.5f) / 16.0f;
      // Squaring makes the fade steep near the middle and soft at the rim: r = 0.5 gives 64, not
      // 128. Pixels on the image's border round to 0, so no square edge shows.
      const float k = r < 1.0f ? (1.0f - r) * (1.0f - r) : 0.0f;
      indices[static_cast<std::size_t>(y * 32 + x)] = static_cast<uint8_t>(std::lround(255.0f * k));
    }
  }
  std::vector<GfxColour> palette(256);
  // The colour is the same in each entry and alpha equals the index, so the indices written above
  // act directly as opacity.
  for (int i = 0; i < 256; ++i)
    palette[static_cast<std::size_t>(i)] = {colour.r, colour.g, colour.b, static_cast<uint8_t>(i)};
  GfxFileOptions options;
  options.texName = name;
  return gfxWriteIndexed(32, 32, 8, indices, palette, options, out, error);
}

// One buffer shared by all calls: a returned pointer shows the new text after the next nameOf, so
// use or copy it before then. Longer names are cut to 31 characters.
char name[32];
const char* nameOf(const char* format, uint32_t i) {
  std::snprintf(name, sizeof name, format, i);
  return name;
}

}  // namespace

// The first sub-file of each label; a label ends where the next begins. Label 3 holds 83 to 100,
// two sheets for each of 9 riders, label 4 holds 101 to 109, one per rider, and labels 5 and 6
// hold 13 bikes each. Labels 1 and 2 are empty because they start where label 3 does. A change to
// the kind counts has to move these starts as well.
const std::vector<uint32_t>& commonLabelStart() {
  static const std::vector<uint32_t> starts = {0, 83, 83, 83, 101, 110, 123, 136, 223};
  return starts;
}

// The name serves twice: it selects the face when the font is written, and it is passed to the
// font loader when the file is checked.
const std::vector<CommonFont>& commonFonts() {
  static const std::vector<CommonFont> fonts = {{148, "debug.fnt"},   {151, "digital.fnt"}, {152, "uni18.fnt"},
                                                {153, "uni25.fnt"},   {155, "unism.fnt"},   {156, "uni18yel.fnt"},
                                                {157, "uni25yel.fnt"}};
  return fonts;
}

// verifyLoaded compares this list with the file in both directions: a listed sub-file must have
// bytes and an unlisted one must have none.
std::vector<uint32_t> commonFilledIndices() {
  std::vector<uint32_t> filled;
  for (uint32_t i = 0; i <= qmbuild::kCommonRiderShadow; ++i) filled.push_back(i);  // motions, collision, models
  // From label 3's start up to label 7's, which is 83 to 135: all the rider and bike sheets.
  for (uint32_t i = commonLabelStart()[kRiderTexturesA]; i < commonLabelStart()[7]; ++i) filled.push_back(i);
  for (uint32_t i :
       {kCommonMudTexture, kCommonDustTexture, kCommonTrailTexture, qmbuild::kCommonArrow, kCommonStuntTree})
    filled.push_back(i);
  for (const qmbuild::RaceImage& image : qmbuild::raceImages()) filled.push_back(image.index);
  for (const CommonFont& f : commonFonts()) filled.push_back(f.index);
  // The groups above are not in index order, and verifyLoaded searches the result with
  // binary_search, which needs it sorted.
  std::sort(filled.begin(), filled.end());
  return filled;
}

// Stops at the first part that fails and returns false with that part's reason. `out` is handed
// only to the container writer at the end, so an earlier failure leaves it untouched.
bool commonMasterBytes(std::vector<uint8_t>& out, std::string* error) {
  // Sized up front so that each part can be stored at its own index in whatever order it is built;
  // an index that no step fills stays an empty sub-file.
  std::vector<std::vector<uint8_t>> files(kCommonSubFiles);
  for (uint32_t i = 0; i < qmbuild::kCommonMotions; ++i)
    if (!qmbuild::commonMotionBytes(i, files[i], error)) return false;
  for (uint32_t i = qmbuild::kCommonBikeLow; i <= qmbuild::kCommonRiderShadow; ++i)
    if (!qmbuild::riderBikeModelBytes(i, files[i], error)) return false;
  if (!qmbuild::arrowModelBytes(files[qmbuild::kCommonArrow], error)) return false;
  for (const qmbuild::RaceImage& image : qmbuild::raceImages())
    if (!qmbuild::raceImageBytes(image.index, files[image.index], error)) return false;
  // One block with a single mesh per box, since bikeMeshesFit refuses a bike block that holds any
  // other number.
  for (const BoxEntry& b : kBoxes) {
    const CollisionMesh box =
        collisionBoxMesh(b.size[0], b.size[1], b.size[2], {b.centre[0], b.centre[1], b.centre[2]});
    if (!collisionWriteBlock({box}, files[b.index], error)) return false;
  }
  if (!collisionWriteBlock({collisionPrismMesh(kWheelSides, kWheelRadius, kWheelWidth)}, files[kCommonBikeWheel],
                           error))
    return false;

  const std::vector<uint32_t>& label = commonLabelStart();
  // Riders: label 3 holds each rider's suit and gear sheets (his middle model's two materials), label 4
  // the combined sheet of his low model; bikes: labels 5 and 6 the sheet of its low and middle models.
  using qmbuild::sheets::RiderSheet;
  // Even k is a suit and odd k the gear of the same rider: k = 5 is rider 2's gear, named
  // "rider05", in sub-file 83 + 5 = 88.
  for (uint32_t k = 0; k < 2 * kRiders; ++k) {
    if (!qmbuild::sheets::riderSheet(k / 2, k % 2 ? RiderSheet::kGear : RiderSheet::kSuit, 64, nameOf("rider%02u", k),
                                     files[label[kRiderTexturesA] + k], error))
      return false;
  }
  for (uint32_t k = 0; k < kRiders; ++k) {
    if (!qmbuild::sheets::riderSheet(k, RiderSheet::kCombined, 64, nameOf("riderb%02u", k),
                                     files[label[kRiderTexturesB] + k], error))
      return false;
  }
  for (uint32_t k = 0; k < kBikes; ++k) {
    // Both labels get the same bike at the same size; only the texture names differ, such as
    // "bike07" and "bikeb07".
    if (!qmbuild::sheets::bikeSheet(k, 64, nameOf("bike%02u", k), files[label[kBikeTexturesA] + k], error) ||
        !qmbuild::sheets::bikeSheet(k, 64, nameOf("bikeb%02u", k), files[label[kBikeTexturesB] + k], error))
      return false;
  }
  if (!blobTexture({110, 72, 40, 255}, "mud", files[kCommonMudTexture], error) ||
      !blobTexture({200, 180, 140, 255}, "dust", files[kCommonDustTexture], error) ||
      !blobTexture({240, 240, 240, 255}, "trail", files[kCommonTrailTexture], error))
    return false;

  for (const CommonFont& f : commonFonts()) {
    const FontFace* face = fontFaceNamed(f.name);
    // The lookup gives no reason of its own, so the message is made here; `error` may be null and
    // is tested first.
    if (face == nullptr) {
      if (error) *error = std::string("no face for ") + f.name;
      return false;
    }
    if (!fontWriteImage(*face, files[f.index], error)) return false;
  }
  if (!qmbuild::stuntTreeBytes(qmbuild::authoredStuntTree(), files[kCommonStuntTree], error)) return false;
  // The label starts go in with the files because the container records both; verifyLoaded later
  // reads the labels back from it.
  return masterWriteContainer(files, label, out, error);
}

// The folder is touched only once the whole file has been built, so a failed part leaves neither a
// file nor a manifest entry.
bool writeCommonMaster(DataFolder& folder) {
  std::vector<uint8_t> bytes;
  std::string error;
  if (!commonMasterBytes(bytes, &error)) {
    std::fprintf(stderr, "qmbuild: %s: %s\n", kCommonMasterName, error.c_str());
    return false;
  }
  return folder.addFile(kCommonMasterName, bytes);
}

namespace {

// The bike's meshes as the bike reads them: one mesh each, the chassis box's
// volume centroid (where adding it moves the body's centre) and the crash
// box's where the chassis frame puts them, the wheel one prism.
bool bikeMeshesFit(CFileManager& fm, void* file) {
  struct Expect {
    uint32_t index;
    float centre[3];
  };
  const Expect expects[] = {{kCommonBikeChassis, {0.0f, 0.7f, 0.6f}}, {kCommonBikeCrashBody, {0.0f, 0.74f, 0.3f}}};
  for (const Expect& e : expects) {
    CPhysCollide collide(static_cast<unsigned int*>(fm.loadSubFile(file, e.index)), fm.getSubFileLength(file, e.index));
    // A new body for each mesh, so that the translation read below comes from this mesh alone.
    Phys::RigidBody body;
    collide.addCollisionToRigidBody(&body, 100.0f, 0.25f, 1.0f);
    const Phys::Vector3& c = body.m_local_to_display_translation;
    // The centroid is computed in floats, so it is compared within 1e-5 and not for equality.
    if (collide.geometry.size() != 1 || std::fabs(c.x - e.centre[0]) > 1e-5f || std::fabs(c.y - e.centre[1]) > 1e-5f ||
        std::fabs(c.z - e.centre[2]) > 1e-5f) {
      std::fprintf(stderr, "qmbuild: %s: sub-file %u is not one box centred at (%g, %g, %g)\n", kCommonMasterName,
                   e.index, e.centre[0], e.centre[1], e.centre[2]);
      return false;
    }
  }
  // Only the number of meshes is checked for the wheel, not where its centre lies.
  CPhysCollide wheel(static_cast<unsigned int*>(fm.loadSubFile(file, kCommonBikeWheel)),
                     fm.getSubFileLength(file, kCommonBikeWheel));
  if (wheel.geometry.size() != 1) {
    std::fprintf(stderr, "qmbuild: %s: sub-file %u is not one wheel mesh\n", kCommonMasterName, kCommonBikeWheel);
    return false;
  }
  return true;
}

// Goes through the loaded file kind by kind and stops at the first refusal. The sub-file count
// comes first because the later steps use fixed indices up to 222.
bool verifyLoaded(void* file) {
  CFileManager fm;
  const auto fail = [](const char* what, uint32_t index) {
    std::fprintf(stderr, "qmbuild: %s: sub-file %u %s\n", kCommonMasterName, index, what);
    return false;
  };
  // The count belongs to no single sub-file, so the message carries index 0.
  if (fm.getSubFileCount(file) != static_cast<int32_t>(kCommonSubFiles)) return fail("count is wrong", 0);
  for (uint32_t index : {kCommonBikeChassis, kCommonBikeWheel, kCommonBikeCrashBody, kCommonRiderBody}) {
    CPhysCollide collide(static_cast<unsigned int*>(fm.loadSubFile(file, index)), fm.getSubFileLength(file, index));
    // Written as a negated comparison so that a radius that is not a number is refused too.
    if (collide.geometry.empty() || !(collide.radius > 0.0f)) return fail("is not a collision mesh", index);
  }
  for (uint32_t index = 0; index < qmbuild::kCommonMotions; ++index) {
    const auto* anim = static_cast<const _animation*>(fm.loadSubFile(file, index));
    const int32_t length = fm.getSubFileLength(file, index);
    // The order matters: the pointer and the header's length are tested before versionID is read,
    // and the full validation runs last with the bone count this motion should have.
    if (anim == nullptr || length < static_cast<int32_t>(kAnimHeaderBytes) || anim->versionID != 1 ||
        !ovAnimValidate(anim, static_cast<uint32_t>(length), qmbuild::motionBoneCount(index)))
      return fail("is not a motion for its skeleton", index);
  }
  for (uint32_t index = qmbuild::kCommonBikeLow; index <= qmbuild::kCommonRiderShadow; ++index) {
    const void* block = fm.loadSubFile(file, index);
    _geo_skeleton skeleton{};
    const bool rider = index >= qmbuild::kCommonRiderLow;
    // Has to agree with the materials riderModel makes: two for the detailed and middle rider, one
    // for his other levels. Each bike model has one.
    const int32_t materials =
        rider ? (index == qmbuild::kCommonRiderDetailed || index == qmbuild::kCommonRiderMid ? 2 : 1) : 1;
    // geoValidate runs before the skeleton and the materials are read, so those calls see only a
    // block that passed it.
    if (block == nullptr || !geoValidate(block, static_cast<uint64_t>(fm.getSubFileLength(file, index))) ||
        !ovEngineGetSkeleton(block, &skeleton) ||
        skeleton.boneCount != (rider ? qmbuild::kRiderBones : qmbuild::kBikeBones) ||
        ovEngineGetGeoNumMaterials(block) != materials)
      return fail("is not the skinned model with its skeleton", index);
  }
  if (!geoValidate(fm.loadSubFile(file, qmbuild::kCommonArrow),
                   static_cast<uint64_t>(fm.getSubFileLength(file, qmbuild::kCommonArrow))))
    return fail("is not the arrow model", qmbuild::kCommonArrow);
  const std::vector<uint32_t> filled = commonFilledIndices();
  for (uint32_t index = 0; index < kCommonSubFiles; ++index) {
    const bool full = std::binary_search(filled.begin(), filled.end(), index);
    // Fails on either mismatch; `full` then tells which one it was, a listed sub-file without
    // bytes or an unlisted one with some.
    if (full != (fm.getSubFileLength(file, index) > 0)) return fail(full ? "is empty" : "should be empty", index);
  }
  if (!bikeMeshesFit(fm, file)) return false;
  std::vector<uint32_t> textures = {kCommonMudTexture, kCommonDustTexture, kCommonTrailTexture};
  for (const qmbuild::RaceImage& image : qmbuild::raceImages()) textures.push_back(image.index);
  // The sheets are found through the labels stored in the file and not through commonLabelStart,
  // so this also exercises the label table as the game's reader sees it.
  for (uint32_t l = 3; l <= 6; ++l) {
    for (int32_t k = 0; k < fm.getSubfileCountForLabel(file, l); ++k)
      textures.push_back(static_cast<uint32_t>(fm.getLabelIndex(file, l) + k));
  }
  for (uint32_t index : textures) {
    CTexture texture(static_cast<_FS_BITMAP*>(fm.loadSubFile(file, index)), fm.getSubFileLength(file, index));
    // A width of 0 after construction is taken as the sign that the bitmap was not accepted.
    if (texture.fsBitmap.width == 0) return fail("is not a texture", index);
  }
  for (const CommonFont& f : commonFonts()) {
    // The font is created only to see whether the loader takes it, and is destroyed again at once.
    _font* font = ovFontCreateFromPointer(f.name, fm.loadSubFile(file, f.index), 0, 0);
    if (font == nullptr) return fail("is not a font", f.index);
    ovFontDestroy(font);
  }
  std::string error;
  CStuntMgr trees(fm.loadSubFile(file, kCommonStuntTree),
                  static_cast<uint32_t>(fm.getSubFileLength(file, kCommonStuntTree)), 0, nullptr);
  // The node count is compared first, through the game's own class; stuntTreeCheck then examines
  // the same block and gives its own reason, which is why its message is printed here and not
  // through fail.
  if (trees.getNumNodes() != qmbuild::authoredStuntTree().size())
    return fail("is not the stunt tree", kCommonStuntTree);
  if (!qmbuild::stuntTreeCheck(fm.loadSubFile(file, kCommonStuntTree),
                               static_cast<uint32_t>(fm.getSubFileLength(file, kCommonStuntTree)), &error)) {
    std::fprintf(stderr, "qmbuild: %s: %s\n", kCommonMasterName, error.c_str());
    return false;
  }
  return true;
}

// Every track kind's awards, as a world file will hold them, read back through the game's reader.
bool verifyAwardSets() {
  // These blocks are not part of the common file; they are built in memory, checked and dropped.
  // Each is compared with the awards it was made from, and a failed build skips the comparison.
  for (TrackType kind : {TRACKTYPE_BAJA, TRACKTYPE_INDOOR, TRACKTYPE_OUTDOOR, TRACKTYPE_FREESTYLE}) {
    std::vector<uint8_t> block;
    std::string error;
    const std::vector<qmbuild::TrackAward>& awards = qmbuild::trackAwardSet(kind);
    if (!qmbuild::bonusBlockBytes(awards, 0, block, &error) || !qmbuild::bonusBlockCheck(block, awards, &error)) {
      std::fprintf(stderr, "qmbuild: the awards of track kind %d: %s\n", static_cast<int>(kind), error.c_str());
      return false;
    }
  }
  return true;
}

}  // namespace

bool verifyCommonMaster(const std::string& root) {
  // The loader's own lines (file name, address) are not news here either; refusals are.
  const DiscReadBack disc(root, DiscReadBack::Quiet::kDiscAndLoader);
  void* file = CFileManager().loadFile(kCommonMasterName);
  // Evaluated left to right: verifyLoaded is not reached without a file, and the award sets are
  // checked only after the file has passed.
  const bool ok = file != nullptr && verifyLoaded(file) && verifyAwardSets();
  if (file == nullptr) std::fprintf(stderr, "qmbuild: %s does not load\n", kCommonMasterName);
  // The loaded block belongs to this function, not to the temporary file manager that loaded it,
  // so it is released here on success and failure alike.
  x_free(file);
  return ok;
}
