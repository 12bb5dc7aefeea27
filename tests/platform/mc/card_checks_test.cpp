// The card's checks: a file changed on the host behind the card reads as a
// damaged page, a damaged record or an unformatted record over files refuses
// the folder, a full host disk is a full card, and a folder that goes away is
// a card taken out.
#include "platform/mc/card_checks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "card_test_folder.h"
#include "driver_disc.h"
#include "platform/mc/card_folder.h"
#include "platform/mc/libmc.h"

namespace card_checks_test {
namespace {

template <typename Call>
int run(Call&& call) {
  if (call() != 0) return -100;
  int cmd = 0, result = 0;
  EXPECT_EQ(sceMcSync(kMcSyncWait, &cmd, &result), 1);
  return result;
}

class CardChecksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mcReset();
    insert();
  }
  void TearDown() override { mcReset(); }
  void insert() {
    HostString error;
    ASSERT_TRUE(mcInsert(0, folder_.card().c_str(), &error)) << error.c_str();
    run([] { return sceMcGetInfo(0, 0, nullptr, nullptr, nullptr); });
  }
  // The whole file as the card reads it; "<error N>" for a failed open or read, and " <close N>"
  // added for a close that reports an error.
  std::string readCard(const char* name) {
    const int fd = run([&] { return sceMcOpen(0, 0, name, kMcOpenRead); });
    if (fd < 0) return "<error " + std::to_string(fd) + ">";
    char buffer[256] = {};
    const int n = run([&] { return sceMcRead(fd, buffer, sizeof buffer); });
    const int closed = run([&] { return sceMcClose(fd); });
    std::string out = n < 0 ? "<error " + std::to_string(n) + ">" : std::string(buffer, static_cast<size_t>(n));
    if (closed != 0) out += " <close " + std::to_string(closed) + ">";
    return out;
  }
  int writeCard(const char* name, const std::string& bytes) {
    const int fd = run([&] { return sceMcOpen(0, 0, name, kMcOpenReadWrite | kMcOpenTruncate); });
    const int created = fd >= 0 ? fd : run([&] { return sceMcOpen(0, 0, name, kMcOpenReadWrite | kMcOpenCreate); });
    if (created < 0) return created;
    run([&] { return sceMcWrite(created, bytes.data(), static_cast<int>(bytes.size())); });
    return run([&] { return sceMcClose(created); });
  }
  std::string host(const std::string& path) const { return folder_.card() + "/" + path; }

  DriverDisc drivers_;
  CardTestFolder folder_;
};

// A file changed behind the card is a damaged file: its bytes read as they are (the card cannot
// tell which of them changed), the close reports the damage, and it is never patched.
TEST_F(CardChecksTest, AFileChangedBehindTheCardReadsAsItIsAndItsCloseReportsTheDamage) {
  ASSERT_TRUE(mcPlantFile(0, "SAVE/f", "twelve bytes", 12));
  EXPECT_EQ(readCard("SAVE/f"), "twelve bytes");
  struct Case {
    const char* what;
    std::string bytes;
  };
  for (const Case& c : {Case{"a flipped bit", "twelve byteS"}, Case{"cut", "twelve"}, Case{"longer", "twelve bytes!"},
                        Case{"zeroed", std::string(12, '\0')}, Case{"empty", ""}}) {
    SCOPED_TRACE(c.what);
    CardTestFolder::write(host("SAVE/f"), c.bytes);
    EXPECT_EQ(readCard("SAVE/f"), c.bytes + " <close -8>");
    const int fd = run([] { return sceMcOpen(0, 0, "SAVE/f", kMcOpenReadWrite); });
    EXPECT_EQ(run([&] { return sceMcWrite(fd, "x", 1); }), -8) << "a damaged file is not patched";
    EXPECT_EQ(run([&] { return sceMcClose(fd); }), -8);
    EXPECT_EQ(CardTestFolder::read(host("SAVE/f")), c.bytes) << "left as it is";
  }
  EXPECT_EQ(writeCard("SAVE/f", "new bytes"), 0) << "a whole new file replaces it";
  EXPECT_EQ(readCard("SAVE/f"), "new bytes");
}

TEST_F(CardChecksTest, FilesOfACardMadeBeforeTheChecksStillRead) {
  ASSERT_TRUE(mcPlantFile(0, "SAVE/new", "checked", 7));
  mcRemove(0);
  std::filesystem::remove(host(kCardChecksName));
  CardTestFolder::write(host("SAVE/old"), "unchecked");
  insert();
  EXPECT_EQ(readCard("SAVE/old"), "unchecked");
  EXPECT_EQ(readCard("SAVE/new"), "checked");
  EXPECT_EQ(writeCard("SAVE/new", "again"), 0);
  EXPECT_EQ(readCard("SAVE/old"), "unchecked") << "a file without a check stays readable beside checked ones";
  EXPECT_EQ(readCard("SAVE/new"), "again");
}

// The record itself: any changed byte, a cut, or text after it costs the checks, never the card:
// the folder is the card it was, its files read, and the next write records the checks anew.
TEST_F(CardChecksTest, ADamagedCheckRecordCostsTheChecksNeverTheCard) {
  ASSERT_TRUE(mcPlantFile(0, "SAVE/career.dat", "abc", 3));
  ASSERT_TRUE(mcPlantFile(0, "SAVE/name with space", "def", 3));
  mcRemove(0);
  const std::string whole = CardTestFolder::read(host(kCardChecksName));
  CardCheckList parsed;
  ASSERT_TRUE(cardParseChecks(HostString(whole.c_str()), &parsed));
  ASSERT_EQ(parsed.size(), 2u);
  EXPECT_STREQ(parsed[1].path.c_str(), "/SAVE/name with space");
  std::vector<std::string> damagedRecords = {whole + "x"};
  for (size_t at = 0; at < whole.size(); ++at) {
    damagedRecords.push_back(whole.substr(0, at));
    damagedRecords.push_back(whole.substr(0, at) + char(whole[at] ^ 0x01) + whole.substr(at + 1));
  }
  for (const std::string& damaged : damagedRecords) {
    SCOPED_TRACE(damaged.size());
    CardTestFolder::write(host(kCardChecksName), damaged);
    HostString error;
    ASSERT_TRUE(mcInsert(0, folder_.card().c_str(), &error)) << error.c_str();
    EXPECT_EQ(readCard("SAVE/career.dat"), "abc");
    EXPECT_EQ(readCard("SAVE/name with space"), "def");
    EXPECT_EQ(CardTestFolder::read(host(kCardChecksName)), damaged) << "a read changes nothing";
    mcRemove(0);
  }
  // The next write records a sound record again, with the check of the file it wrote.
  insert();
  ASSERT_EQ(writeCard("SAVE/career.dat", "new"), 0);
  CardCheckList rebuilt;
  ASSERT_TRUE(cardParseChecks(HostString(CardTestFolder::read(host(kCardChecksName)).c_str()), &rebuilt));
  ASSERT_EQ(rebuilt.size(), 1u);
  EXPECT_STREQ(rebuilt[0].path.c_str(), "/SAVE/career.dat");
  CardTestFolder::write(host("SAVE/career.dat"), "nex");
  EXPECT_EQ(readCard("SAVE/career.dat"), "nex <close -8>") << "checked again";
}

TEST_F(CardChecksTest, ARecordSayingUnformattedOverFilesIsADamagedCard) {
  ASSERT_TRUE(mcPlantFile(0, "SAVE/career.dat", "abc", 3));
  mcRemove(0);
  std::string record = CardTestFolder::read(host(".card"));
  const size_t at = record.find("formatted 1");
  ASSERT_NE(at, std::string::npos);
  record[at + 10] = '0';
  CardTestFolder::write(host(".card"), record);
  const auto before = folder_.listing();
  HostString error;
  EXPECT_FALSE(mcInsert(0, folder_.card().c_str(), &error));
  EXPECT_NE(std::string(error.c_str()).find("not formatted but the folder holds its files"), std::string::npos)
      << error.c_str();
  EXPECT_EQ(folder_.listing(), before) << "nothing is formatted away";
  // An unformatted card that holds nothing is what it says.
  std::filesystem::remove_all(host("SAVE"));
  std::filesystem::remove(host(kCardChecksName));
  ASSERT_TRUE(mcInsert(0, folder_.card().c_str(), &error)) << error.c_str();
  int format = 1;
  EXPECT_EQ(run([&] { return sceMcGetInfo(0, 0, nullptr, nullptr, &format); }), -2);
}

TEST_F(CardChecksTest, AFullHostDiskIsAFullCardAndChangesNothing) {
  ASSERT_TRUE(mcPlantFile(0, "f", "old", 3));
  for (int64_t room : {0, 10, 60, 150}) {
    SCOPED_TRACE(room);
    mcSetHostRoom(room);
    EXPECT_EQ(writeCard("f", std::string(500, 'n')), -3);
    mcSetHostRoom(-1);
    EXPECT_EQ(readCard("f"), "old");
  }
  for (const auto& e : std::filesystem::directory_iterator(folder_.card()))
    EXPECT_EQ(e.path().filename().string().find(".tmp~"), std::string::npos) << e.path();
  EXPECT_EQ(writeCard("f", "new"), 0);
  EXPECT_EQ(readCard("f"), "new");
}

TEST_F(CardChecksTest, AFolderRemovedFromUnderTheProgramIsACardTakenOut) {
  const int fd = run([] { return sceMcOpen(0, 0, "f", kMcOpenReadWrite | kMcOpenCreate); });
  ASSERT_GE(fd, 0);
  std::filesystem::remove_all(folder_.card());
  EXPECT_EQ(run([] { return sceMcGetInfo(0, 0, nullptr, nullptr, nullptr); }), -10);
  EXPECT_FALSE(mcHasCard(0));
  EXPECT_EQ(run([&] { return sceMcClose(fd); }), -4) << "its descriptors went with it";
  EXPECT_FALSE(std::filesystem::exists(folder_.card())) << "nothing is made again";
}

// A card pulled and put back is found again, as a console finds a card inserted again: the first
// look after it is back reports a card just inserted, and it reads and writes as before.
TEST_F(CardChecksTest, AFolderPutBackIsTheCardInsertedAgain) {
  ASSERT_EQ(writeCard("f", "kept"), 0);
  ASSERT_EQ(run([] { return sceMcChdir(0, 0, "/", nullptr); }), 0);
  const std::string aside = folder_.card() + ".aside";
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    const int fd = run([] { return sceMcOpen(0, 0, "f", kMcOpenReadWrite); });
    ASSERT_GE(fd, 0);
    ASSERT_EQ(run([&] { return sceMcWrite(fd, "lost", 4); }), 4);
    std::filesystem::rename(folder_.card(), aside);
    EXPECT_EQ(run([] { return sceMcGetInfo(0, 0, nullptr, nullptr, nullptr); }), -10);
    EXPECT_EQ(readCard("f"), "<error -10>");
    EXPECT_EQ(run([] { return sceMcGetInfo(0, 0, nullptr, nullptr, nullptr); }), -10) << "still out";
    EXPECT_FALSE(mcHasCard(0));
    std::filesystem::rename(aside, folder_.card());
    EXPECT_EQ(run([] { return sceMcGetInfo(0, 0, nullptr, nullptr, nullptr); }), -1) << "a card came in";
    EXPECT_EQ(run([] { return sceMcGetInfo(0, 0, nullptr, nullptr, nullptr); }), 0);
    EXPECT_TRUE(mcHasCard(0));
    EXPECT_EQ(run([&] { return sceMcClose(fd); }), -4) << "its descriptors closed unwritten when it left";
    EXPECT_EQ(readCard("f"), round == 0 ? "kept" : "again");
    EXPECT_EQ(writeCard("f", round == 0 ? "again" : "kept"), 0);
  }
  EXPECT_EQ(readCard("f"), "kept");
  // A folder that comes back damaged stays out, and is left as it is.
  std::filesystem::rename(folder_.card(), aside);
  EXPECT_EQ(run([] { return sceMcGetInfo(0, 0, nullptr, nullptr, nullptr); }), -10);
  CardTestFolder::write(aside + "/.card", "qmcard 1\nformatted 1\nidentity 5\ncapacity 8");
  std::filesystem::rename(aside, folder_.card());
  EXPECT_EQ(run([] { return sceMcGetInfo(0, 0, nullptr, nullptr, nullptr); }), -10);
  EXPECT_EQ(CardTestFolder::read(host("f")), "kept");
  // An explicit insert takes the slot of a card that is away.
  std::filesystem::remove_all(folder_.card());
  CardTestFolder other;
  HostString error;
  EXPECT_TRUE(mcInsert(0, other.card().c_str(), &error)) << error.c_str();
}

TEST_F(CardChecksTest, DeleteAndRenameCarryTheChecks) {
  ASSERT_TRUE(mcPlantFile(0, "SAVE/a", "first", 5));
  EXPECT_EQ(run([] { return sceMcRename(0, 0, "SAVE/a", "b"); }), 0);
  EXPECT_EQ(readCard("SAVE/b"), "first");
  EXPECT_EQ(readCard("SAVE/a"), "<error -4>");
  CardTestFolder::write(host("SAVE/b"), "First");
  EXPECT_EQ(readCard("SAVE/b"), "First <close -8>") << "the check went with the name";
  ASSERT_TRUE(mcPlantFile(0, "SAVE/a", "second", 6));
  EXPECT_EQ(run([] { return sceMcRename(0, 0, "SAVE/a", "b"); }), -4) << "the new name is taken";
  EXPECT_EQ(run([] { return sceMcRename(0, 0, "SAVE/none", "c"); }), -4);
  EXPECT_EQ(run([] { return sceMcRename(0, 0, "SAVE/a", "x/y"); }), -4);
  EXPECT_EQ(run([] { return sceMcRename(0, 0, "SAVE", "OTHER"); }), -5);
  EXPECT_EQ(run([] { return sceMcDelete(0, 0, "SAVE"); }), -5) << "not empty";
  EXPECT_EQ(run([] { return sceMcDelete(0, 0, "SAVE/b"); }), 0);
  EXPECT_EQ(run([] { return sceMcDelete(0, 0, "SAVE/b"); }), -4);
  EXPECT_EQ(run([] { return sceMcDelete(0, 0, "SAVE/a"); }), 0);
  EXPECT_EQ(run([] { return sceMcDelete(0, 0, "SAVE"); }), 0);
  EXPECT_FALSE(std::filesystem::exists(host("SAVE")));
  CardCheckList checks;
  ASSERT_TRUE(cardParseChecks(HostString(CardTestFolder::read(host(kCardChecksName)).c_str()), &checks));
  EXPECT_TRUE(checks.empty()) << "no check outlives its file";
}

// A commit stopped between its steps: the record lists the old and the new check, and the file
// passes with either.
TEST(CardChecks, AFileInFlightPassesWithItsOldOrNewBytes) {
  CardCheckList checks;
  const uint8_t oldBytes[] = {1, 2, 3}, newBytes[] = {4, 5};
  cardSetCheck(&checks, CardCheck{"/f", cardCrc32(oldBytes, 3), 3}, false);
  cardSetCheck(&checks, CardCheck{"/f", cardCrc32(newBytes, 2), 2}, true);
  CardCheckList read;
  ASSERT_TRUE(cardParseChecks(cardFormatChecks(checks), &read));
  EXPECT_TRUE(cardChecksPass(read, "/f", oldBytes, 3));
  EXPECT_TRUE(cardChecksPass(read, "/f", newBytes, 2));
  EXPECT_FALSE(cardChecksPass(read, "/f", oldBytes, 2));
  EXPECT_TRUE(cardChecksPass(read, "/g", oldBytes, 2)) << "no check listed";
  cardSetCheck(&read, CardCheck{"/f", cardCrc32(newBytes, 2), 2}, false);
  EXPECT_FALSE(cardChecksPass(read, "/f", oldBytes, 3));
  EXPECT_EQ(cardCrc32(reinterpret_cast<const uint8_t*>("123456789"), 9), 0xCBF43926u);
}

}  // namespace

}  // namespace card_checks_test
