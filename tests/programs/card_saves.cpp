// Test aid: makes DIR a memory card holding the game's two save files, each
// with the temporary twin a killed save leaves beside it.
//
//   card_saves DIR CAREER_TWIN_BYTES TROPHY_TWIN_BYTES
//
// "./career.dat" holds careers "ANNA" (slot 0) and "BEN" (slot 5),
// "./trophy.dat" a used trophy record; each twin holds the first bytes of
// another save (every slot "GHOST", another trophy record).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "game/frontend/save_files.h"
#include "platform/mc/libmc.h"

namespace {

CareerData career(const char* name, int series, int points) {
  CareerData c;
  c.used = 1;
  std::strncpy(c.savename, name, sizeof c.savename - 1);
  careerStartSeries(c, series);
  c.player[0].points[series] = static_cast<uint16_t>(points);
  return c;
}

bool writeTwin(const std::string& dir, const char* name, const std::vector<uint8_t>& bytes, long size) {
  if (size < 0 || static_cast<size_t>(size) > bytes.size()) return false;
  std::ofstream out(dir + "/BASLUS66666-trlb2001/." + name + ".tmp~", std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), size);
  return out.good();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fputs("usage: card_saves DIR CAREER_TWIN_BYTES TROPHY_TWIN_BYTES\n", stderr);
    return 2;
  }
  const std::string dir = argv[1];
  HostString error;
  if (!mcInsert(0, dir.c_str(), &error)) {
    std::fprintf(stderr, "card_saves: %s\n", error.c_str());
    return 1;
  }
  CareerData saved[kCareerSlots];
  saved[0] = career("ANNA", 1, 40);
  saved[5] = career("BEN", 3, 12);
  CareerData ghosts[kCareerSlots];
  for (CareerData& c : ghosts) c = career("GHOST", 2, 99);
  TrophyData trophy, ghostTrophy;
  trophy.used = 1;
  trophy.trackBonuses[1][2] = 3;
  ghostTrophy.used = 1;
  ghostTrophy.trackBonuses[4][4] = 9;

  std::vector<uint8_t> careerFile(kCareerFileBytes), trophyFile(kTrophyFileBytes);
  std::vector<uint8_t> careerTwin(kCareerFileBytes), trophyTwin(kTrophyFileBytes);
  careerFileToBytes(saved, careerFile.data());
  trophyFileToBytes(trophy, trophyFile.data());
  careerFileToBytes(ghosts, careerTwin.data());
  trophyFileToBytes(ghostTrophy, trophyTwin.data());
  const std::string folder = std::string(kSaveDirectory) + "/";
  const bool ok = mcPlantFile(0, (folder + "career.dat").c_str(), careerFile.data(), kCareerFileBytes) &&
                  mcPlantFile(0, (folder + "trophy.dat").c_str(), trophyFile.data(), kTrophyFileBytes) &&
                  writeTwin(dir, "career.dat", careerTwin, std::atol(argv[2])) &&
                  writeTwin(dir, "trophy.dat", trophyTwin, std::atol(argv[3]));
  mcRemove(0);
  if (!ok) {
    std::fprintf(stderr, "card_saves: cannot write the card in %s\n", dir.c_str());
    return 1;
  }
  return 0;
}
