/*
 * Synthesises, encodes and packs the sound containers, then proves them by loading them back. Each
 * sample passes through the encoder and the sample-file writer, and the resulting sub-files are
 * measured against the byte budgets before they are packed. The writing pass also adds up the
 * largest set of samples a race can hold. The reading pass loads the same files in race order,
 * game, stadium and then one bank at a time, through the global sound store. Sub-file order is the
 * contract between the two passes.
 */
#include "tools/qmbuild/sound/audio_files.h"

#include <cstdio>
#include <cstring>

#include "engine/base/heap.h"
#include "engine/sound/sound.h"
#include "game/model/file_manager.h"
#include "game/sound/audio_memory_manager.h"
#include "game/sound/sound_factory.h"
#include "game/sound/sound_ids.h"
#include "tools/qmbuild/disc_read_back.h"
#include "tools/qmbuild/master_file_writer.h"
#include "tools/qmbuild/sample_encoder.h"
#include "tools/qmbuild/sample_file.h"
#include "tools/qmbuild/sound/crowd_announcer.h"
#include "tools/qmbuild/sound/effect_sounds.h"
#include "tools/qmbuild/sound/engine_sounds.h"
#include "tools/qmbuild/sound/envelope_map.h"
#include "tools/qmbuild/sound/track_banks.h"

namespace {

constexpr const char* kAudioMaster = "AUDIO\\qm02Audi.bin";
constexpr const char* kStadium = "AUDIO\\indoor.bin";
constexpr const char* kDefaultBank = "AUDIO\\defobsnd.bin";
// Sub-files below this index share one total budget; the samples from it onward are each limited
// on their own.
constexpr int kSoundRamSubFiles = 56;

// The count excludes the sample header. A sub-file too short to hold the field counts as 0.
int32_t dataLength(const std::vector<uint8_t>& subFile) {
  int32_t length = 0;
  if (subFile.size() >= 4) std::memcpy(&length, subFile.data(), 4);
  return length;
}

bool encodeAll(const std::vector<SynthSample>& samples, std::vector<std::vector<uint8_t>>& subFiles,
               std::string* error) {
  for (const SynthSample& s : samples) {
    subFiles.emplace_back();
    if (!encodeSynthSample(s, subFiles.back(), error)) return false;
  }
  return true;
}

// Covers from up to but not including to. A sample of exactly the budget passes, and the index in
// the message is the sub-file's own number.
bool overBudget(const std::vector<std::vector<uint8_t>>& subFiles, size_t from, size_t to, std::string* error) {
  for (size_t i = from; i < to && i < subFiles.size(); ++i) {
    if (static_cast<uint32_t>(dataLength(subFiles[i])) > kOtherSampleBudget) {
      if (error) *error = "sample " + std::to_string(i) + " is over " + std::to_string(kOtherSampleBudget) + " bytes";
      return true;
    }
  }
  return false;
}

// An empty code stands for the default bank: kind becomes 'd', yet the result is false because no
// world file belongs to it.
bool bankKindOf(const std::string& code, char& kind) {
  kind = code.empty() ? 'd' : code[0];
  return kind == 'b' || kind == 'i' || kind == 'o' || kind == 'f';
}

// The loaders take a manager they do not use; the check has no I/O processor to talk to.
class NoAudioMemory : public CAudioMemoryManager {
 public:
  void fetchIntoBuffer(int, CAudioBuffer&, unsigned, unsigned) override {}
  void getPadLengths(int, const CAudioBuffer&, unsigned, unsigned, unsigned& f, unsigned& b) const override {
    f = b = 0;
  }
  uint32_t allocateSoundMemory(char*, int, unsigned&) override { return 0; }
  void freeSoundMemory(uint32_t, int, unsigned) override {}
};

// The result is always false, so a caller can report and return in one statement.
bool fail(const char* file, const std::string& why) {
  std::fprintf(stderr, "qmbuild: %s: %s\n", file, why.c_str());
  return false;
}

// Loads one file; the caller frees it.
void* load(const char* name) { return CFileManager().loadFile(name); }

}  // namespace

const std::vector<std::string>& audioWorldCodes() {
  // Built on the first call and kept, so the returned reference stays valid and the order never
  // changes.
  static const std::vector<std::string> codes = [] {
    std::vector<std::string> c;
    auto add = [&c](char kind, std::initializer_list<int> numbers) {
      for (int n : numbers) {
        char code[8];
        // Two digits with a leading zero, as in b01 and o10; the file names are formed from these
        // codes.
        std::snprintf(code, sizeof code, "%c%02d", kind, n);
        c.emplace_back(code);
      }
    };
    add('b', {1, 2, 3, 4, 5});
    add('i', {2, 3, 4, 5, 6, 7, 8, 9, 10});
    add('o', {1, 3, 4, 5, 6, 7, 8, 9, 10});
    add('f', {1, 2, 3, 4});
    return c;
  }();
  return codes;
}

std::vector<SynthSample> gameSounds() {
  std::vector<SynthSample> out;
  uint32_t seed = 100;
  for (const EngineClass& c : kEngineClasses) {
    for (SynthSample& s : engineSounds(c, seed)) out.push_back(std::move(s));
    // Each engine class starts 100 seeds after the last: 100, 200, 300 and so on. Inserting a
    // class shifts the seeds, and so the sounds, of those after it, as well as the sub-file
    // numbers.
    seed += 100;
  }
  for (SynthSample& s : effectSounds()) out.push_back(std::move(s));
  return out;
}

bool encodeSynthSample(const SynthSample& s, std::vector<uint8_t>& out, std::string* error) {
  const std::vector<int16_t> pcm = toPcm(s.signal);
  // A looped sample repeats as a whole, from block 0; -1 makes it a one-shot.
  const std::vector<uint8_t> blocks = encodeSpuSample(pcm.data(), pcm.size(), s.looped ? 0 : -1);
  SampleFileSpec spec;
  spec.sampleRate = kSynthRate;
  spec.envelope = 1;
  spec.pan = {s.panLR, s.panFB, 1.0f, 0.0f, 0.0f};
  std::string why;
  if (!writeSampleFile(spec, blocks, out, &why)) {
    if (error) *error = s.name + ": " + why;
    return false;
  }
  return true;
}

bool audioMasterFile(std::vector<uint8_t>& out, std::string* error) {
  std::vector<std::vector<uint8_t>> subFiles;
  const std::vector<SynthSample> sounds = gameSounds();
  // Checked first because the loop below indexes the first 56 sub-files directly, and because the
  // envelope map must land right after the last sample, at index 90.
  if (sounds.size() != kGameSoundCount) {
    if (error) *error = "the game sound table has " + std::to_string(sounds.size()) + " samples";
    return false;
  }
  if (!encodeAll(sounds, subFiles, error)) return false;
  uint64_t soundRam = 0;
  for (int i = 0; i < kSoundRamSubFiles; ++i) soundRam += static_cast<uint32_t>(dataLength(subFiles[size_t(i)]));
  if (soundRam > kSoundRamBudget) {
    if (error) *error = "the sound-RAM samples take " + std::to_string(soundRam) + " bytes";
    return false;
  }
  // This must run before the map is appended: the map has no sample header, so its first four
  // bytes are not a data length.
  if (overBudget(subFiles, kSoundRamSubFiles, subFiles.size(), error)) return false;
  const std::string curves = envelopeCurvesFault(defaultEnvelopeCurves());
  if (!curves.empty()) {
    if (error) *error = curves;
    return false;
  }
  subFiles.push_back(writeEnvelopeMap(defaultEnvelopeCurves()));
  return masterWriteContainer(subFiles, {}, out, error);
}

bool stadiumFile(std::vector<uint8_t>& out, std::string* error) {
  std::vector<std::vector<uint8_t>> subFiles;
  // The budget test runs only when encoding succeeded, so the error text comes from whichever step
  // failed.
  if (!encodeAll(stadiumSounds(), subFiles, error) || overBudget(subFiles, 0, subFiles.size(), error)) return false;
  return masterWriteContainer(subFiles, {}, out, error);
}

// The bank closes with an empty sub-file that is not a sample, which is why the race count below
// leaves out a bank's last entry.
bool trackBankFile(char kind, std::vector<uint8_t>& out, std::string* error) {
  std::vector<std::vector<uint8_t>> subFiles;
  if (!encodeAll(trackBank(kind), subFiles, error) || overBudget(subFiles, 0, subFiles.size(), error)) return false;
  subFiles.emplace_back();  // the empty last sub-file
  return masterWriteContainer(subFiles, {}, out, error);
}

bool writeAudioFiles(DataFolder& folder) {
  std::string error;
  std::vector<uint8_t> master, stadium;
  if (!audioMasterFile(master, &error)) return fail(kAudioMaster, error);
  if (!stadiumFile(stadium, &error)) return fail(kStadium, error);
  // A race holds the game sounds, the stadium's and one bank at once.
  uint64_t raceBytes = 0;
  int raceSamples = 0;
  // Measures a packed container through the game's own file manager, working on a heap copy that
  // is freed before returning. Headers are subtracted, leaving block data only. With lastIsSample
  // false the final sub-file is skipped, so the master's 91 entries count as 90 samples.
  auto count = [&](const std::vector<uint8_t>& file, bool lastIsSample) {
    void* image = x_fn_malloc(static_cast<int>(file.size()), "budget", 0);
    std::memcpy(image, file.data(), file.size());
    CFileManager files;
    const int n = files.getSubFileCount(image);
    uint64_t bytes = 0;
    int samples = 0;
    for (int i = 0; i < n - (lastIsSample ? 0 : 1); ++i) {
      bytes += static_cast<uint32_t>(files.getSubFileLength(image, unsigned(i))) - sizeof(_SampleHeaderDisc);
      ++samples;
    }
    x_free(image);
    return std::pair<uint64_t, int>{bytes, samples};
  };
  const auto [masterBytes, masterSamples] = count(master, false);
  const auto [stadiumBytes, stadiumSamples] = count(stadium, true);
  if (!folder.addFile(kAudioMaster, master) || !folder.addFile(kStadium, stadium)) return false;
  uint64_t largestBank = 0;
  int bankSamples = 0;
  // One bank is built per kind and shared: 'd' goes to the default file only, every other kind to
  // each world code that starts with its letter.
  for (char kind : {'d', 'b', 'i', 'o', 'f'}) {
    std::vector<uint8_t> bank;
    if (!trackBankFile(kind, bank, &error)) return fail(kDefaultBank, error);
    const auto [bytes, samples] = count(bank, false);
    // The two maxima are taken separately and may come from different kinds, so the race total is
    // an upper limit for any one bank.
    largestBank = std::max(largestBank, bytes);
    bankSamples = std::max(bankSamples, samples);
    if (kind == 'd') {
      if (!folder.addFile(kDefaultBank, bank)) return false;
      continue;
    }
    for (const std::string& code : audioWorldCodes()) {
      char k;
      if (bankKindOf(code, k) && k == kind && !folder.addFile("WORLD\\SNDS\\snd_" + code + ".bin", bank)) return false;
    }
  }
  // With a five-sample bank the count is 90 + 22 + 5 = 117, under the limit of 120. This check
  // comes after the files are added, so false does not mean the folder is unchanged.
  raceBytes = masterBytes + stadiumBytes + largestBank;
  raceSamples = masterSamples + stadiumSamples + bankSamples;
  if (raceBytes > kRaceSampleBudget || raceSamples > kRaceSampleCount)
    return fail(kAudioMaster, "a race's samples take " + std::to_string(raceBytes) + " bytes in " +
                                  std::to_string(raceSamples) + " samples");
  return true;
}

// A failed check is reported and the run goes on, so one pass can name several bad files; ok is
// never set back to true.
bool verifyAudioFiles(const std::string& root) {
  const DiscReadBack disc(root, DiscReadBack::Quiet::kDiscAndLoader);
  ovSoundSetMaxSamples(kRaceSampleCount);
  ovSoundInit();
  NoAudioMemory amm;
  bool ok = true;
  auto check = [&ok](bool holds, const char* file, const std::string& why) {
    if (!holds) ok = fail(file, why);
  };

  void* master = load(kAudioMaster);
  check(master != nullptr, kAudioMaster, "does not load");
  CSoundFactory::initDefaultEnvelopes(master);
  check(CSoundFactory::getDefaultEnvelopes() != nullptr, kAudioMaster, "its envelope map was refused");
  CQMSoundIDs::loadSounds(master, amm);
  // Both the envelope setup and the sample loader read this image, so it is freed only after the
  // second.
  x_free(master);
  check(soundStore().data.size() == kGameSoundCount, kAudioMaster,
        std::to_string(soundStore().data.size()) + " of 90 samples loaded");
  void* stadium = load(kStadium);
  check(stadium != nullptr, kStadium, "does not load");
  CQMSoundIDs::loadIndoorSounds(stadium, amm);
  x_free(stadium);
  // The store is cumulative: 90 game samples plus 22 from the stadium make 112.
  check(soundStore().data.size() == kGameSoundCount + kStadiumSoundCount, kStadium, "not every sample loaded");

  std::vector<std::string> banks = {kDefaultBank};
  for (const std::string& code : audioWorldCodes()) banks.push_back("WORLD\\SNDS\\snd_" + code + ".bin");
  // Bank samples are appended from this index on, which marks what to remove between banks.
  const size_t before = soundStore().data.size();
  for (const std::string& name : banks) {
    void* bank = load(name.c_str());
    check(bank != nullptr, name.c_str(), "does not load");
    CQMSoundIDs::loadWorldSounds(bank, amm);
    x_free(bank);
    for (int slot = 0; slot < kBankSlots; ++slot)
      check(CQMSoundIDs::getGlobalIdFromWorldId(slot) >= 0, name.c_str(), "slot " + std::to_string(slot) + " is empty");
    // Asks for the slot one past the last, which must be unassigned.
    check(CQMSoundIDs::getGlobalIdFromWorldId(kBankSlots) == -1, name.c_str(), "has more than five samples");
    // The next bank replaces this one, as the next race's would.
    for (size_t i = before; i < soundStore().data.size(); ++i) delete soundStore().data[i];
    // The store holds plain pointers and shrinking it destroys no sample, hence the deletes first.
    soundStore().data.resize(before);
  }
  // No check returns early, so this teardown also runs after failures.
  CSoundFactory::deleteAll();
  CQMSoundIDs::forgetAll();
  ovSoundShutdown();
  return ok;
}
