/*
 * Fills a folder tree with small input files, one subfolder per fuzz target, by running the tool's
 * own writers and by cutting finished containers into their sub-files. writeFuzzSeeds first has
 * prepareSeedsFolder clear what an earlier run listed; this has to come first, because Seeds
 * refuses to write over a file that exists. One Seeds object is then handed through the helper
 * functions and keeps the written list, the bytes seen per target and a success flag. A failed
 * seed is reported and the run goes on with the next. Seeds::finish closes the run by writing
 * SEEDS.TXT, the list the next run's cleanup depends on, and returns the flag.
 */
#include "tools/qmbuild/fuzz_seeds.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <vector>

#include "game/frontend/career_data.h"
#include "game/frontend/save_files.h"
#include "game/model/file_manager.h"
#include "game/model/master_file_layout.h"
#include "game/world/world_file.h"
#include "platform/host/output_file.h"
#include "tools/qmbuild/anim_writer.h"
#include "tools/qmbuild/collision_writer.h"
#include "tools/qmbuild/common/sound_txt.h"
#include "tools/qmbuild/common_master.h"
#include "tools/qmbuild/font_writer.h"
#include "tools/qmbuild/geo_writer.h"
#include "tools/qmbuild/graphics_file_writer.h"
#include "tools/qmbuild/master_file_writer.h"
#include "tools/qmbuild/music/stm_file.h"
#include "tools/qmbuild/records/bonus_block_writer.h"
#include "tools/qmbuild/records/stunt_tree_writer.h"
#include "tools/qmbuild/sample_encoder.h"
#include "tools/qmbuild/sample_file.h"
#include "tools/qmbuild/sample_sounds.h"
#include "tools/qmbuild/small_files.h"
#include "tools/qmbuild/sound/audio_files.h"
#include "tools/qmbuild/sound/envelope_map.h"
#include "tools/qmbuild/tracks/track_kinds.h"
#include "tools/qmbuild/tracks/world_writer.h"
#include "tools/qmbuild/ui_resource_writer.h"
#include "tools/qmbuild/world/world_builder.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Writes the seeds and remembers them. The success flag only ever goes from true to false, so one
// failure anywhere makes finish return false although the other seeds are still written.
class Seeds {
 public:
  explicit Seeds(std::string dir) : dir_(std::move(dir)) {}

  void add(const std::string& target, const std::string& name, const Bytes& bytes) {
    const std::filesystem::path folder = std::filesystem::path(dir_) / target;
    // The error code is there to keep the call from throwing and is not looked at; the file write
    // further down has to report a folder that could not be made.
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    const std::string path = (folder / name).string();
    // Earlier seeds are gone by now: whatever stands here is someone else's.
    if (std::filesystem::exists(std::filesystem::symlink_status(path, ec))) {
      // symlink_status does not follow links, so even a link to nothing counts as present and is
      // not written through.
      failed(path + " is not an earlier run's seed, so it is left as it is");
      return;
    }
    // Only a file that was written in full is remembered and listed, so SEEDS.TXT never names one
    // that failed.
    if (!writeFile(path, bytes.data(), bytes.size())) return;
    seen_[target].insert(bytes);
    list_ += target + "/" + name + " " + std::to_string(bytes.size()) + "\n";
  }
  // As add, unless the target already holds these very bytes (the worlds share many sub-files).
  void addNew(const std::string& target, const std::string& name, const Bytes& bytes) {
    // The comparison is per target: the same bytes may still go to two targets. Plain add does not
    // look here, but what it writes is remembered for later calls.
    if (seen_[target].count(bytes) != 0) return;
    add(target, name, bytes);
  }
  void addText(const std::string& target, const std::string& name, const std::string& text) {
    add(target, name, Bytes(text.begin(), text.end()));
  }
  // A writer's result: added when it wrote, a failure otherwise.
  void made(bool ok, const std::string& target, const std::string& name, const Bytes& bytes, const std::string& error) {
    // The bytes and the error come in as references, so a caller can run its writer inside the
    // argument list: the writer has finished before this body reads either, whatever the order of
    // the arguments. The error text matters only on failure, so a stale one does no harm.
    if (!ok) {
      failed(target + "/" + name + ": " + error);
      return;
    }
    add(target, name, bytes);
  }
  // Reports and carries on; nothing is thrown, and finish turns the cleared flag into the result
  // of the run.
  void failed(const std::string& why) {
    std::fprintf(stderr, "qmbuild: fuzz seeds: %s\n", why.c_str());
    ok_ = false;
  }
  // The write stands to the left of ok_ so that the list is written even after a failed seed. The
  // other way round the short circuit would skip it, and the next run would refuse the folder as
  // one without a SEEDS.TXT.
  bool finish() {
    // Written last: it names what a later run may remove.
    return writeFile((std::filesystem::path(dir_) / "SEEDS.TXT").string(), list_.data(), list_.size()) && ok_;
  }

 private:
  bool writeFile(const std::string& path, const void* data, size_t size) {
    OutputFile out;
    if (!out.open(path.c_str())) {
      failed("cannot write " + path + ": " + out.why());
      return false;
    }
    // An empty file skips fwrite, since the data pointer of an empty vector may be null.
    const bool written = size == 0 || std::fwrite(data, 1, size, out.file()) == size;
    // A short write is passed on to finish, so both kinds of failure end in the one message below.
    if (!out.finish(written)) {
      failed("cannot write " + path + ": " + out.why());
      return false;
    }
    return true;
  }

  std::string dir_;
  // The text of SEEDS.TXT: one "target/name size" line per file, in the order written.
  std::string list_;
  // For each target, the whole contents of its seeds, not hashes, so addNew compares exactly.
  std::map<std::string, std::set<Bytes>> seen_;
  bool ok_ = true;
};

// Makes a test picture with a fixed pattern: 4 and 8 bits go through a palette, anything higher is
// direct colour. The writer's result comes back through `ok`, and the returned bytes count only
// when that is true.
Bytes graphicsFile(int bits, uint32_t w, uint32_t h, std::string* error, bool* ok) {
  Bytes out;
  GfxFileOptions options;
  options.texName = "SEED";
  options.gapBytes = bits == 8 ? 16 : 0;
  if (bits <= 8) {
    std::vector<uint8_t> indices(w * h);
    // The index wraps at the palette's size. With 4 bits pixel 17 gets 1; with 8 bits a 16 by 8
    // picture has 128 pixels and so uses entries 0 to 127.
    for (size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<uint8_t>(i % (bits == 4 ? 16 : 256));
    std::vector<GfxColour> palette(bits == 4 ? 16 : 256);
    // The products wrap at 256: entry 100 has 300 - 256 = 44 in its second channel and 500 - 256 =
    // 244 in its third.
    for (size_t i = 0; i < palette.size(); ++i) palette[i] = {uint8_t(i), uint8_t(i * 3), uint8_t(i * 5), 255};
    *ok = gfxWriteIndexed(w, h, bits, indices, palette, options, out, error);
  } else {
    std::vector<GfxColour> pixels(w * h);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = {uint8_t(i), uint8_t(i * 7), 9, 255};
    *ok = gfxWriteDirect(w, h, bits, pixels, options, out, error);
  }
  return out;
}

// One file per small motion, named after it; a motion that cannot be written does not stop the
// ones after it.
void motionSeeds(Seeds& seeds) {
  for (const SmallMotion& m : smallMotions()) {
    Bytes out;
    std::string error;
    seeds.made(animWriteMotion(m.motion, m.format, out, &error), "motion", m.name, out, error);
  }
}

// Puts one of each thing the builder takes into a single file: a sprite, a glyph font, a language
// and a menu screen.
void uiSeeds(Seeds& seeds) {
  UiResourceBuilder b(kSmVersionGlyphFonts);
  UiSprite sprite;
  sprite.bits = 32;
  sprite.width = sprite.height = 4;
  // Four bytes for each of the 4 by 4 pixels, 64 in all. Pixel 0 is 0, 255, 40, 128 and pixel 15
  // is 240, 15, 40, 128, so no value leaves the byte range.
  for (int i = 0; i < 16; ++i)
    for (uint8_t c : {uint8_t(i * 16), uint8_t(255 - i * 16), uint8_t(40), uint8_t(0x80)}) sprite.pixels.push_back(c);
  b.addSprite(sprite);
  UiGlyphFont font;
  font.paletteEntries = 16;
  font.kern = 1;
  font.maxCharHeight = 16;
  UiGlyph glyph;
  glyph.width = 8;
  glyph.height = 16;
  glyph.advance = 10;
  // Two pixels share a byte, so 8 by 16 pixels take 64 bytes; 0x11 sets both halves to palette
  // entry 1.
  glyph.pixels.assign(8 * 16 / 2, 0x11);
  // Glyphs are indexed by character code less 32, so 'A' (65) is glyph 33 and the space is glyph
  // 0. The space gets an advance but no pixels; the text "A A" below uses both.
  font.glyphs['A' - 32] = glyph;
  font.glyphs[0].advance = 4;
  font.pages.push_back(std::vector<uint16_t>(16, 0));
  // Entry 1 is the one the glyph's pixels point at; the other fifteen stay 0.
  font.pages[0][1] = 0x801F;
  b.addGlyphFont(font);
  b.addLanguage({"START", "A A"});
  addSmallMenuScreen(b, 1, 1);
  Bytes out;
  std::string error;
  seeds.made(b.write(out, &error), "screen_file", "menus.exp", out, error);
}

// The two save files as the card screen writes them: fresh, and with two careers under way and
// trophies won.
void saveFileSeeds(Seeds& seeds) {
  static CareerData records[kCareerSlots];
  // The array is static and is filled further down, so it is reset here for the first file to hold
  // fresh records even on a second call.
  for (CareerData& r : records) r = CareerData();
  Bytes career(kCareerFileBytes);
  careerFileToBytes(records, career.data());
  seeds.add("save_files", "career_new.dat", career);
  TrophyData trophy;
  Bytes trophies(kTrophyFileBytes);
  trophyFileToBytes(trophy, trophies.data());
  seeds.add("save_files", "trophy_new.dat", trophies);

  // Slot 0 becomes rider 1 on bike 2 in series 1, and slot 5 becomes rider 6 on bike 7 in series
  // 4. The slots between them stay unused, so the file mixes both kinds of record.
  for (int slot : {0, 5}) {
    CareerData& r = records[slot];
    r.used = 1;
    std::snprintf(r.savename, sizeof r.savename, "RIDER %d", slot);
    r.ridernum = static_cast<int8_t>(slot + 1);
    r.bikenum = static_cast<int8_t>(slot + 2);
    r.abilitypoints = 2;
    const int series = slot == 0 ? 1 : 4;
    careerStartSeries(r, series);
    // `series` is the index of the series under way, so the one before it is marked won. For slot
    // 0 that is status[0] won and status[1] open.
    r.status[series - 1] = SERIES_WON;
    r.status[series] = SERIES_OPEN;
    r.currentrace[series] = 2;
    for (int i = 0; i < kCareerEntries; ++i) r.player[i].points[series] = static_cast<uint16_t>(14 - i);
    // The points have to be in place before the standings are sorted. They fall by one per entry
    // from 14, so entry 0 leads.
    careerSortStandings(r, false);
  }
  // The buffers can be filled again because add has already written the earlier bytes and kept its
  // own copy.
  careerFileToBytes(records, career.data());
  seeds.add("save_files", "career_filled.dat", career);
  trophy.used = 1;
  // Only every third column is set. Row 2, for example, gets 2, 5 and 8 in columns 0, 3 and 6 as
  // far as the table reaches, and the columns between keep their starting value.
  for (int row = 0; row < kTrophyRows; ++row)
    for (int col = 0; col < kTrophyColumns; col += 3) trophy.trackBonuses[row][col] = static_cast<int8_t>(row + col);
  trophyFileToBytes(trophy, trophies.data());
  seeds.add("save_files", "trophy_filled.dat", trophies);
}

// The common master's sub-files, each under the target that reads its kind.
void commonMasterSeeds(Seeds& seeds) {
  Bytes master;
  std::string error;
  if (!commonMasterBytes(master, &error)) {
    seeds.failed("the common master: " + error);
    return;
  }
  uint32_t n = 0, previous = 0;
  std::memcpy(&n, master.data(), 4);
  // The offset table follows the count word directly. The low four bits of an entry are masked
  // off, so 0x1234C means offset 0x12340.
  auto offset = [&](uint32_t i) {
    uint32_t at = 0;
    std::memcpy(&at, master.data() + 4 + 4 * i, 4);
    return at & ~0xFu;
  };
  // Only the keys are used, to tell whether an index is a font.
  std::map<uint32_t, const char*> fonts;
  for (const CommonFont& f : commonFonts()) fonts[f.index] = "font";
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t begin = offset(i);
    // A sub-file runs to the start of the next one, so any padding between them stays in the seed;
    // the last runs to the end of the file.
    const uint32_t end = i + 1 < n ? offset(i + 1) : uint32_t(master.size());
    (void)previous;
    // Empty entries and ones that reach past the file are passed over without a failure.
    if (end <= begin || end > master.size()) continue;
    const Bytes sub(master.begin() + begin, master.begin() + end);
    const std::string name = "common_" + std::to_string(i);
    // The index alone decides the kind: 0 to 70 are motions, 71 to 74 collision, 75 to 82 and 203
    // geometry. An index no branch takes is skipped, so these numbers must be kept in step with
    // the common master's order.
    if (i <= 70) {
      seeds.add("motion", name, sub);
    } else if (i <= 74) {
      seeds.add("collision", name, sub);
    } else if (i <= 82 || i == 203) {
      seeds.add("geometry", name, sub);
    } else if (fonts.count(i) != 0) {
      seeds.add("font", name, sub);
    } else if (i == kCommonStuntTree) {
      seeds.add("stunt_tree", name, sub);
    } else if (i == 83 || i == 110 || i == kCommonMudTexture || i == 143 || i == 170 || i == 204) {
      // One of each family of textures and race images; the others differ only in colour.
      seeds.add("graphics_file", name, sub);
    }
  }
}

// The sub-files of a master-file container grouped by label, each exactly its bytes (pad left off).
// Empty when the container's tables do not hold together.
std::vector<std::vector<Bytes>> containerLabels(const Bytes& file, uint32_t labels) {
  // A read past the end gives 0 instead of touching memory outside the file. The position is 64
  // bits wide so that a huge count cannot wrap it back into range.
  auto word = [&](uint64_t at) {
    uint32_t v = 0;
    if (at + 4 <= file.size()) std::memcpy(&v, file.data() + at, 4);
    return v;
  };
  const uint32_t n = word(0);
  // One word more than `labels` is needed, because a label's range ends where the next one begins.
  if (file.size() < 4 || master_file::labelTableAt(n) + 4 * uint64_t(labels + 1) > file.size()) return {};
  std::vector<Bytes> subs;
  for (uint32_t i = 0; i < n; ++i) {
    // An entry packs an offset with the count of pad bytes behind its sub-file. With a start of
    // 0x100, a next start of 0x200 and a pad of 4, the sub-file is 0x100 up to 0x1FC. The last
    // sub-file takes its end from the entry one past it.
    const uint32_t entry = word(master_file::entryAt(i));
    const uint64_t begin = master_file::entryOffset(entry);
    const uint64_t next = master_file::entryOffset(word(master_file::entryAt(i + 1)));
    const uint64_t end = next - master_file::entryPad(entry);
    // These are unsigned values: a pad larger than `next` wraps `end` to a huge number, which the
    // last test catches.
    if (next < begin || end < begin || end > file.size()) return {};
    subs.emplace_back(file.begin() + static_cast<std::ptrdiff_t>(begin),
                      file.begin() + static_cast<std::ptrdiff_t>(end));
  }
  std::vector<std::vector<Bytes>> out(labels);
  for (uint32_t label = 0; label < labels; ++label) {
    // The table holds running indices into the sub-files. With 0, 2, 3 the first label owns
    // sub-files 0 and 1 and the second owns sub-file 2; two equal values make an empty label.
    const uint32_t from = word(master_file::labelTableAt(n) + 4 * uint64_t(label));
    const uint32_t to = word(master_file::labelTableAt(n) + 4 * uint64_t(label + 1));
    if (from > to || to > n) return {};
    out[label].assign(subs.begin() + from, subs.begin() + to);
  }
  return out;
}

// The track worlds' sub-files, each under the target that reads its kind: the award set, the
// detail and radar images and the first terrain bitmap, the sky, the first low-detail block, the
// arena, and every object type's geometry levels and collision block; bytes a target already has
// (the worlds share most object types) are not written again. The whole worlds
// (megabytes) stay out: the world target's seed is the smallest world. The
// kinds' first tracks hold every shape of sub-file the others do.
void trackWorldSeeds(Seeds& seeds) {
  // The hand-laid tracks are kinds' first tracks, the table's first entries: the grown ones after
  // them are not made for this.
  for (size_t i = 0; i < tracks::kKindCount; ++i) {
    // The pointer is used without a test, so every code in the table must have a kind.
    const tracks::TrackKind& kind = *tracks::trackKindOf(tracks::trackCodes()[i]);
    if (kind.seed != 0) continue;
    Bytes world;
    std::string error;
    if (!tracks::trackWorldBytes(kind, world, &error)) {
      seeds.failed(std::string("the world ") + kind.code + ": " + error);
      continue;
    }
    // The split is done twice, because the number of labels depends on the object count and that
    // stands in the header sub-file. This first pass asks only for the fixed labels.
    std::vector<std::vector<Bytes>> labels = containerLabels(world, world_file::kLabelCount);
    if (labels.empty() || labels[world_file::kLabelHeader].empty() ||
        labels[world_file::kLabelHeader][0].size() < sizeof(_wlb_file)) {
      seeds.failed(std::string("the world ") + kind.code + " does not read back");
      continue;
    }
    // One byte is read, so the count is at most 255. The size test above has to come first, as it
    // makes sure this byte exists.
    const uint32_t objects = labels[world_file::kLabelHeader][0][offsetof(_wlb_file, numObjects)];
    labels = containerLabels(world, world_file::kLabelCount + 2 * objects);
    if (labels.empty()) {
      seeds.failed(std::string("the world ") + kind.code + "'s object labels do not read back");
      continue;
    }
    const std::string code = kind.code;
    // Sees `labels` by reference, that is, the second split with the object labels in it. A
    // missing or empty sub-file is skipped without a failure, since addNew is reached only for
    // real bytes.
    auto put = [&](const char* target, uint32_t label, size_t index, const std::string& what) {
      if (index < labels[label].size() && !labels[label][index].empty())
        seeds.addNew(target, code + "_" + what, labels[label][index]);
    };
    put("track_bonus", world_file::kLabelHeader, 2, "bonus");
    put("graphics_file", world_file::kLabelShared, 0, "detail");
    put("geometry", world_file::kLabelShared, 1, "sky");
    put("graphics_file", world_file::kLabelShared, 2, "radar");
    put("graphics_file", world_file::kLabelBitmaps, 0, "terrain_0");
    put("geometry", world_file::kLabelLowDetail, 0, "low_detail_0");
    put("geometry", world_file::kLabelArena, 0, "arena");
    put("collision", world_file::kLabelArena, 1, "arena");
    for (uint32_t k = 0; k < objects; ++k) {
      // Every object type owns two labels after the fixed ones, geometry and then collision.
      // Object 3 has kLabelCount + 6 and kLabelCount + 7.
      const uint32_t geo = world_file::kLabelCount + 2 * k;
      for (size_t level = 0; level < labels[geo].size(); ++level)
        put("geometry", geo, level, "object" + std::to_string(k) + "_" + std::to_string(level));
      put("collision", geo + 1, 0, "object" + std::to_string(k));
    }
  }
}

}  // namespace

// A two-bone strip bar, the second half on bone 1.
GeoMesh twoBoneBarMesh() {
  GeoMesh mesh;
  mesh.lit = true;
  GeoRun run;
  run.strip = true;
  // Five steps with two vertices each give ten vertices in zigzag order, which is one strip of
  // eight triangles.
  for (int step = 0; step <= 4; ++step) {
    for (float y : {-0.5f, 0.5f}) {
      GeoVertex v{};
      v.pos[0] = float(step);
      v.pos[1] = y;
      v.boneA = step < 2 ? 0 : 1;
      v.boneB = 1;
      v.weight = step == 2 ? 0.5f : 0.0f;
      run.vertices.push_back(v);
    }
  }
  mesh.materials.push_back({});
  mesh.materials[0].runs.push_back(run);
  mesh.bones = {_bone{}, _bone{}};
  // The second bone sits at x = 2, the middle of the bar, where the vertices change over to it.
  mesh.bones[1].globalPos = {2, 0, 0};
  return mesh;
}

// A name an earlier run's SEEDS.TXT may list: "TARGET/NAME", both plain names.
bool isSeedName(const std::string& name) {
  // Exactly one slash with text on both sides passes: "motion/walk" does, while "/walk",
  // "motion/", "a/b/c" and "../walk" do not. prepareSeedsFolder deletes what passes here, so a
  // looser test would let a list line name a file outside the folder.
  const size_t slash = name.find('/');
  if (slash == std::string::npos || slash == 0 || slash + 1 == name.size()) return false;
  if (name.find('/', slash + 1) != std::string::npos) return false;
  const std::string target = name.substr(0, slash), file = name.substr(slash + 1);
  return target != "." && target != ".." && file != "." && file != "..";
}

// Makes `dir` ready for a run: a new folder, an empty one, or one an earlier run
// wrote, whose files (listed in its SEEDS.TXT) are removed and nothing else. False
// with a line on stderr for anything else, which is left as it is.
bool prepareSeedsFolder(const std::string& dir) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::file_status status = fs::status(dir, ec);
  if (!fs::exists(status)) {
    // status follows links and symlink_status does not, so this catches a link whose goal is
    // missing before a folder is made in its place.
    if (fs::exists(fs::symlink_status(dir, ec))) {
      std::fprintf(stderr, "qmbuild: fuzz seeds: '%s' is a link to nothing\n", dir.c_str());
      return false;
    }
    fs::create_directories(dir, ec);
    if (ec)
      std::fprintf(stderr, "qmbuild: fuzz seeds: cannot make the folder '%s': %s\n", dir.c_str(), ec.message().c_str());
    return !ec;
  }
  if (!fs::is_directory(status)) {
    std::fprintf(stderr, "qmbuild: fuzz seeds: '%s' is not a folder\n", dir.c_str());
    return false;
  }
  const fs::path list = fs::path(dir) / "SEEDS.TXT";
  if (!fs::is_regular_file(fs::symlink_status(list, ec))) {
    // Without a list the folder must be empty. If it cannot be read it counts as not empty, so
    // nothing is written into it.
    if (fs::is_empty(dir, ec) && !ec) return true;
    std::fprintf(stderr,
                 "qmbuild: fuzz seeds: the folder '%s' holds files no earlier seeds run wrote (it has no SEEDS.TXT); "
                 "give a new or empty folder\n",
                 dir.c_str());
    return false;
  }
  std::ifstream in(list);
  std::string line;
  std::set<std::string> targets;
  while (std::getline(in, line)) {
    // The size is cut off at the last space, so "motion/walk 320" gives "motion/walk" and a name
    // may hold spaces itself. A line without a space gives an empty name, which isSeedName turns
    // down.
    const size_t space = line.rfind(' ');
    const std::string name = line.substr(0, space == std::string::npos ? 0 : space);
    if (!isSeedName(name)) continue;
    const fs::path file = fs::path(dir) / name;
    // Links and folders of that name stay, and a file that is already gone is passed over.
    if (fs::is_regular_file(fs::symlink_status(file, ec))) fs::remove(file, ec);
    targets.insert(name.substr(0, name.find('/')));
  }
  // A target folder goes only when nothing else is left in it.
  for (const std::string& target : targets) {
    const fs::path folder = fs::path(dir) / target;
    if (fs::is_directory(fs::symlink_status(folder, ec)) && fs::is_empty(folder, ec)) fs::remove(folder, ec);
  }
  // The list goes after the files it names, so a cleanup that is cut short can be taken up by the
  // next run. A file that could not be removed is not an error here; add reports it when it finds
  // the name taken.
  fs::remove(list, ec);
  return true;
}

bool writeFuzzSeeds(const std::string& dir) {
  if (!prepareSeedsFolder(dir)) return false;
  Seeds seeds(dir);
  std::string error;
  bool ok = true;

  // Graphics files, fonts and samples.
  for (int bits : {4, 8, 16, 24, 32}) {
    const Bytes gfx = graphicsFile(bits, 16, 8, &error, &ok);
    seeds.made(ok, "graphics_file", "bars" + std::to_string(bits) + ".gfx", gfx, error);
  }
  {
    Bytes font;
    seeds.made(fontWriteImage(fontFaces().front(), font, &error), "font", "first.fnt", font, error);
  }
  const std::vector<int16_t> pcm = sinePcm(440.0, 22050, 0.05, 0.5);
  std::vector<Bytes> samples;
  for (int loop : {-1, 2}) {
    Bytes sample;
    SampleFileSpec spec;
    spec.envelope = loop < 0 ? 0 : 1;
    const bool made = writeSampleFile(spec, encodeSpuSample(pcm.data(), pcm.size(), loop), sample, &error);
    seeds.made(made, "sample", loop < 0 ? "tone.snd" : "looped.snd", sample, error);
    // The sample is stored even if it failed, because the three-sample bank below reaches for
    // samples[0] and samples[1].
    samples.push_back(sample);
  }

  // Master files: a small container of textures and collision, sound banks.
  {
    Bytes eight, four, collision, container;
    eight = graphicsFile(8, 16, 8, &error, &ok);
    four = graphicsFile(4, 16, 8, &error, &ok);
    ok = ok && collisionWriteBlock({collisionBoxMesh(1, 2, 3), collisionPrismMesh(6, 0.5f, 0.2f)}, collision, &error);
    // Read the way containerLabels reads such a table, 0, 2, 3 puts the two textures under the
    // first label and the collision block under the second.
    ok = ok && masterWriteContainer({eight, four, collision}, {0, 2, 3}, container, &error);
    seeds.made(ok, "master_file", "small.bin", container, error);
    seeds.made(ok, "collision", "box_prism.col", collision, error);
    Bytes bank;
    seeds.made(trackBankFile('o', bank, &error), "master_file", "snd_o.bin", bank, error);
    seeds.made(trackBankFile('i', bank, &error), "sound_bank", "snd_i.bin", bank, error);
    Bytes few;
    // The first sample goes in twice, so the bank has a repeated sub-file; it is given no label
    // table.
    seeds.made(masterWriteContainer({samples[0], samples[1], samples[0]}, {}, few, &error), "sound_bank", "three.bin",
               few, error);
  }

  // Geometry blocks and motions.
  {
    GeoMesh textured = geoCubeMesh(1.0f);
    textured.materials[0].bitmap = graphicsFile(8, 16, 8, &error, &ok);
    // Covers both a triangle list and a strip in plain blocks, and the same skinned bar in both
    // strip forms.
    const struct {
      GeoMesh mesh;
      GeoBlockKind kind;
      const char* name;
    } blocks[] = {{textured, GeoBlockKind::kPlain, "cube.geo"},
                  {geoTileMesh(20), GeoBlockKind::kPlain, "tile.geo"},
                  {twoBoneBarMesh(), GeoBlockKind::kStrips, "bar.geo"},
                  {twoBoneBarMesh(), GeoBlockKind::kStripsVu0, "bar_vu0.geo"}};
    for (const auto& b : blocks) {
      Bytes out;
      seeds.made(geoWriteBlock(b.mesh, b.kind, out, &error), "geometry", b.name, out, error);
    }
  }
  motionSeeds(seeds);

  // The screen resource file, pad scripts, card records, the sound text, envelope map and a stream.
  uiSeeds(seeds);
  seeds.addText("pad_script", "menus.pad",
                "# menus\n0 0 plug\n30 0 press cross\n34 0 release cross\n60 0 lstick 0 128\n"
                "62 0 pressure cross 90\n90 1 plug digital nopressure\n120 0 unplug\n");
  seeds.addText("pad_script", "race.pad", "0 0 plug\n10 0 press r1 up\n400 0 rstick 255 0\n900 0 release r1 up\n");
  seeds.addText("card_folder", "new.card", "qmcard 1\nformatted 1\nidentity 305419896\ncapacity 8000\n");
  seeds.addText("card_folder", "unformatted.card", "qmcard 1\nformatted 0\nidentity 7\ncapacity 16\n");
  seeds.add("sound_text", "sound.txt", qmbuild::soundTxtBytes());
  seeds.add("envelope_map", "envelopes.bin", writeEnvelopeMap(defaultEnvelopeCurves()));
  {
    std::vector<int16_t> stereo;
    // A sawtooth from -10000 to 9999, well inside 16 bits: value 0 is -10000, and value 207 has
    // wrapped (20079 % 20000 = 79) to -9921. The 8000 values make 4000 stereo frames.
    for (int i = 0; i < 2 * 4000; ++i) stereo.push_back(static_cast<int16_t>((i * 97) % 20000 - 10000));
    Bytes stm;
    seeds.made(qmbuild::writeStmFile(2, 22050, stereo, stm, &error), "stream", "short.stm", stm, error);
    Bytes mono;
    // The mono stream takes the first 3000 of the same values, so the stereo file has to be
    // written before this cut.
    stereo.resize(3000);
    seeds.made(qmbuild::writeStmFile(1, 8000, stereo, mono, &error), "stream", "mono.stm", mono, error);
  }

  // Records: the stunt tree and bonus blocks of every track kind.
  seeds.add("stunt_tree", "authored.stt", qmbuild::stuntTreeLayout(qmbuild::authoredStuntTree()));
  for (TrackType kind : {TRACKTYPE_BAJA, TRACKTYPE_INDOOR, TRACKTYPE_OUTDOOR, TRACKTYPE_FREESTYLE}) {
    Bytes block;
    const bool made = qmbuild::bonusBlockBytes(qmbuild::trackAwardSet(kind), 2, block, &error);
    seeds.made(made, "track_bonus", "kind" + std::to_string(int(kind)) + ".bns", block, error);
  }

  // The smallest world, two tiles a side, with bumps and two terrain codes.
  {
    Bytes world;
    WorldBuilder builder(2, 16, 10.0f);
    builder.bumps(7, 6, 0.0, 300.0, 600.0).fill(2).disc(1800.0, 1800.0, 600.0, 61);
    seeds.made(builder.build(world, &error), "world", "two_tiles.bin", world, error);
  }

  saveFileSeeds(seeds);
  commonMasterSeeds(seeds);
  // Comes after the other seeds because its addNew leaves out bytes a target already holds, and it
  // can only compare with what has been written so far.
  trackWorldSeeds(seeds);
  return seeds.finish();
}
