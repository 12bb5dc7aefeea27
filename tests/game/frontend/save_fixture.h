// The memory-card screen and the saves on the career fixture, with card 0
// kept in a folder of the test's own (the card stand-in's host folder):
// what the card holds is read straight from that folder.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/files/memcard.h"
#include "game/frontend/memcard_screen.h"
#include "game/frontend/notice.h"
#include "game/frontend/progress_save.h"
#include "game/frontend/save_files.h"
#include "platform/mc/libmc.h"
#include "tests/game/frontend/career_fixture.h"

class SaveTest : public CareerTest {
 protected:
  void SetUp() override {
    CareerTest::SetUp();
    if (HasFatalFailure()) return;
    mcReset();
    ovMemCardReset();
    progressSaveInstall();
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    folder_ = std::filesystem::temp_directory_path() /
              ("qm_save_" + std::string(info->test_suite_name()) + "_" + info->name() + "_" +
               std::to_string(::getpid()));
    std::filesystem::remove_all(folder_);
  }
  void TearDown() override {
    mcSetLogSink(nullptr, nullptr);
    mcReset();
    ovMemCardReset();
    std::filesystem::remove_all(folder_);
    CareerTest::TearDown();
  }

  void insertCard() {
    HostString error;
    ASSERT_TRUE(mcInsert(0, folder_.c_str(), &error)) << error.c_str();
  }
  // The card with its files made through the memory-card screen: saving is on.
  void startWithFiles() {
    insertCard();
    open(SCREEN_NO_MC);
    press({kCross});
    ASSERT_EQ(screen(), SCREEN_START);
    ASSERT_TRUE(progressSavingOn());
    feNoticeReset();
  }
  // A card with the save directory and both files holding `careers` and `trophy`.
  void insertCardWithFiles(const CareerData* careers, const TrophyData& trophy) {
    insertCard();
    std::vector<uint8_t> career(kCareerFileBytes), t(kTrophyFileBytes);
    careerFileToBytes(careers, career.data());
    trophyFileToBytes(trophy, t.data());
    plant("career.dat", career);
    plant("trophy.dat", t);
  }
  void plant(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path = std::string(kSaveDirectory) + "/" + name;
    ASSERT_TRUE(mcPlantFile(0, path.c_str(), bytes.data(), static_cast<int>(bytes.size())));
  }

  std::filesystem::path hostFile(const std::string& name) const { return folder_ / "BASLUS66666-trlb2001" / name; }
  bool onCard(const std::string& name) const { return std::filesystem::exists(hostFile(name)); }
  // Read in one go: the byte-wise stream iterators cost more than the save they check.
  std::vector<uint8_t> cardFile(const std::string& name) const {
    std::ifstream in(hostFile(name), std::ios::binary | std::ios::ate);
    if (!in) return {};
    std::vector<uint8_t> bytes(static_cast<size_t>(in.tellg()));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (static_cast<size_t>(in.gcount()) != bytes.size()) bytes.resize(static_cast<size_t>(in.gcount()));
    return bytes;
  }

  static std::vector<uint8_t> careerBytes() {
    std::vector<uint8_t> out(kCareerFileBytes);
    careerFileToBytes(CareerFile, out.data());
    return out;
  }
  static std::vector<uint8_t> trophyBytes() {
    std::vector<uint8_t> out(kTrophyFileBytes);
    trophyFileToBytes(TrophyFile, out.data());
    return out;
  }
  static std::vector<uint8_t> defaultCareerBytes() {
    const CareerData fresh[kCareerSlots];
    std::vector<uint8_t> out(kCareerFileBytes);
    careerFileToBytes(fresh, out.data());
    return out;
  }

  // The menu-font lines of one picture at x 10 (the card screen's and the notices), "y text".
  std::vector<std::string> cardLines() {
    std::vector<std::string> out;
    for (const std::string& l : printedInPicture()) {
      if (l.rfind("uni18.fnt 10 ", 0) != 0) continue;
      out.push_back(l.substr(std::string("uni18.fnt 10 ").size()));
    }
    return out;
  }

  std::filesystem::path folder_;
};
