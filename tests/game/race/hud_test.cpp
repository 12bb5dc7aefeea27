// The heads-up display in races on the generated tracks: what it prints (the
// print log) and what it draws (the draw log's primitives of its draw tag,
// their textures, boxes and scissors). Values are written into the bike and
// its statistics between pictures, or while the race is held paused; the
// timed operations are also called with chosen times.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/base/heap.h"
#include "engine/base/quaternion.h"
#include "engine/frame/draw_tag.h"
#include "engine/frame/prim.h"
#include "engine/frame/texture_handle.h"
#include "engine/frame/texture_memory.h"
#include "engine/text/print_log.h"
#include "game/bike/phys_bike.h"
#include "game/model/model.h"
#include "game/model/random.h"
#include "game/model/resource_storage.h"
#include "game/model/texture.h"
#include "game/race/game_end.h"
#include "game/race/hud.h"
#include "game/race/pause.h"
#include "game/records/attributes.h"
#include "game/records/race_stats.h"
#include "game/records/track_bonus.h"
#include "game/render/camera.h"
#include "game/render/view_3d.h"
#include "game/world/spline_manager.h"
#include "game/world/subtile_model.h"
#include "game/world/terrain_type.h"
#include "game/world/world_model.h"
#include "physics/dynamics/rigid_body.h"
#include "platform/gs/draw_log.h"
#include "platform/gs/gs.h"
#include "tools/qmbuild/graphics_file_writer.h"
#include "race_fixture.h"

namespace {

using Lines = std::vector<std::string>;

class Hud : public race_test::RaceTest {
 protected:
  void TearDown() override {
    CPauseObj::pauseSwitch = 0;
    printLogStop();
    printLogClear();
    gsLogEnable(false);
    ovDrawTagsEnable(false);
    RaceTest::TearDown();
  }

  // A race of the fixture's options, built and drawn.
  void race1(const char* world, TrackType type, int humans = 1, int cpu = 0) {
    this->world(world, type);
    gameOptions.numHumanPlayers = humans;
    gameOptions.cpuRiders = cpu;
    build();
    ASSERT_EQ(race->fault, nullptr);
    run(6);  // the views draw from the fifth picture
  }
  static CHud& hud(int player = 0) {
    CHud* found = nullptr;
    for (auto* o : CQmGame::view[player]->_objects)
      if (auto* h = dynamic_cast<CHud*>(o)) found = h;
    EXPECT_NE(found, nullptr);
    return *found;
  }
  static int hudIndex(int player = 0) {
    const auto& objects = CQmGame::view[player]->_objects;
    for (std::size_t i = 0; i < objects.size(); ++i)
      if (dynamic_cast<CHud*>(objects[i]) != nullptr) return static_cast<int>(i);
    return -1;
  }
  static PhysBike& bike(int i = 0) { return *CQmGame::bike[i]; }
  static CHudModel& switches(int player = 0) { return *hud(player).hudModel(); }

  // The race started: the gate open at globalTime - elapsed.
  static void started(float elapsed) {
    for (uint32_t i = 0; i < CQmGame::numOfTotalRacers; ++i) CQmGame::bike[i]->startRace = 1;
    CStats::startTime = globalTime - elapsed;
  }

  // What `draw` printed, each "font x y alignment text".
  static Lines printed(const std::function<void()>& draw) {
    printLogStart();
    draw();
    printLogStop();
    Lines out;
    for (const PrintLogEntry& e : printLogEntries())
      out.push_back(std::string(e.font.c_str()) + " " + std::to_string(e.x) + " " + std::to_string(e.y) + " " +
                    std::to_string(e.alignment) + " " + e.text.c_str());
    printLogClear();
    return out;
  }
  // The texts alone.
  static Lines texts(const Lines& lines) {
    Lines out;
    for (const std::string& l : lines) {
      std::size_t at = 0;
      for (int field = 0; field < 4; ++field) at = l.find(' ', at) + 1;
      out.push_back(l.substr(at));
    }
    return out;
  }
  static bool has(const Lines& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
  static int countWith(const Lines& lines, const std::string& part) {
    int n = 0;
    for (const std::string& l : lines) n += l.find(part) != std::string::npos;
    return n;
  }

  // The primitives the heads-up display of `player` drew in the next picture
  // (sent to the GS one picture later).
  std::vector<GsLogEntry> hudPrimitives(int player = 0, int pictures = 1) {
    ovDrawTagsEnable(true);
    run(pictures);
    gsLogEnable(true);
    gsLogClear();
    run(1);
    gsLogEnable(false);
    ovDrawTagsEnable(false);
    const uint32_t tag = viewObjectDrawTag(static_cast<uint32_t>(player), static_cast<uint32_t>(hudIndex(player)));
    std::vector<GsLogEntry> out;
    for (uint32_t i = 0; i < gsLogCount(); ++i)
      if (gsLogEntries()[i].kind == kGsLogPrimitive && gsLogEntries()[i].tag == tag) out.push_back(gsLogEntries()[i]);
    return out;
  }
  // The console address of texture `id`'s pixels, as a texture handle names them.
  static uint32_t pixelsOf(int32_t id) {
    CTexture* t = CResourceStorage<CTexture>::instance.get(id);
    return t != nullptr ? t->fsBitmap.pixdata : ~0u;
  }
};

// ---- Stat lines, speed meter, stat box ----

TEST_F(Hud, TimesPrintMinutesAndSecondsWithALeadingZeroBelowTenSeconds) {
  race1("i04.bin", TRACKTYPE_INDOOR);
  started(0.0f);
  struct Case {
    float t;
    const char* text;
  } const cases[] = {{65.32f, "1.05.32"}, {75.32f, "1.15.32"}, {9.5f, "0.09.50"}, {0.0f, "0.00.00"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    bike().bikeStats.raceTime = c.t;
    const Lines lines = printed([] { hud().renderStats(-305, -226); });
    EXPECT_TRUE(has(lines, std::string("uni18.fnt -258 -226 0 ") + c.text));
  }
}

TEST_F(Hud, StatLinesStandInTheirRowsFullScreenAndInBothSplitViews) {
  race1("i04.bin", TRACKTYPE_INDOOR, 1, 1);
  ASSERT_EQ(CQmGame::numOfTotalRacers, 8u);
  // Held paused: the statistics keep what the test writes.
  CPauseObj::pauseSwitch = 1;
  started(75.32f);
  CStats& s = bike().bikeStats;
  std::swap(CStats::racePositions[0], CStats::racePositions[2]);
  ASSERT_EQ(s.getRacePosition(), 3);
  s.raceTime = 75.32f;
  s.currentLapCount = 0;
  const Lines full = printed([this] { run(1); });
  for (const char* line : {"uni18.fnt -258 -226 0 1.15.32", "uni18.fnt -258 -207 0 3/8",
                           "uni18.fnt -258 -188 0 1.15.32", "uni18.fnt -258 -169 0 N/A", "uni18.fnt -258 -150 0 1/3",
                           "uni18.fnt -258 -131 0 0"})
    EXPECT_TRUE(has(full, line)) << line;
  EXPECT_EQ(countWith(full, "uni18.fnt -258 "), 6);

  race1("i04.bin", TRACKTYPE_INDOOR, 2);
  CPauseObj::pauseSwitch = 1;
  const Lines split = printed([this] { run(1); });
  for (int y : {-111, -92, -73, -54, -35, -16})
    EXPECT_EQ(countWith(split, "uni18.fnt -258 " + std::to_string(y) + " 0 "), 2) << y;
  EXPECT_EQ(countWith(split, "digital.fnt"), 0);
}

TEST_F(Hud, BeforeTheGateTimesAreZeroAndAfterALapTheFastestShows) {
  race1("i04.bin", TRACKTYPE_INDOOR);
  CPauseObj::pauseSwitch = 1;
  CStats& s = bike().bikeStats;
  s.raceTime = 12.0f;
  s._currentLapTime = 12.0f;
  Lines lines = texts(printed([this] { run(1); }));
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "0.00.00"), 2);  // race time and lap time before the gate
  EXPECT_TRUE(has(lines, "N/A"));

  started(70.0f);
  s.raceTime = 70.0f;
  s.currentLapCount = 1;
  s._currentLapTime = 8.5f;
  s._currentLapTimeStamp = globalTime - 8.5f;
  s.fastestLapTime = 61.5f;
  lines = texts(printed([this] { run(1); }));
  for (const char* text : {"1.10.00", "0.08.50", "1.01.50", "2/3"}) EXPECT_TRUE(has(lines, text)) << text;
  EXPECT_FALSE(has(lines, "N/A"));
}

TEST_F(Hud, TheSpeedNumberIsTheReadingInDisplayUnitsRightAlignedOnTheDial) {
  race1("i04.bin", TRACKTYPE_INDOOR);
  CPauseObj::pauseSwitch = 1;
  struct Case {
    float reading;
    const char* line;
  } const cases[] = {{1000.0f, "digital.fnt 260 157 2 21"}, {3000.0f, "digital.fnt 260 157 2 64"}};
  for (const Case& c : cases) {
    // A filter at rest on the reading gives the reading.
    bike().speedometerFilter.lo0 = c.reading;
    bike().speedometerFilter.lo1 = 0.0f;
    const Lines lines = printed([this] { run(1); });
    EXPECT_TRUE(has(lines, c.line)) << c.line;
    EXPECT_EQ(countWith(lines, "digital.fnt"), 1);
  }
}

TEST_F(Hud, NitroAndStuntAdvantageLightsOnTheDial) {
  race1("i04.bin", TRACKTYPE_INDOOR);
  CPauseObj::pauseSwitch = 1;
  gameOptions.difficulty = 2;  // factor 1: 60 % of the way to 3000 is 1800
  bike().attributes.stuntAdvantageScale = 1.0f;
  switches().setSpeedHUD();  // the dial off: only the lights stand on its rectangle
  struct Case {
    int32_t nitros;
    int32_t score;
    int nitroLights, advantageLights;
  } const cases[] = {{2, 1800, 2, 4}, {5, 1800, 5, 0}, {0, 0, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nitros);
    bike().nitrosAvailable = c.nitros;
    bike().bikeStats.stuntScore = c.score;
    bike().bikeStats.stuntAdvantageLevel = 0;
    ASSERT_EQ(bike().bikeStats.getPercentOfNextStuntAdvantage(), c.score == 0 ? 0 : 60);
    // Each light is its own image on the dial's rectangle (x 502 on the screen).
    std::set<uint32_t> lights;
    for (const GsLogEntry& e : hudPrimitives())
      if (e.boxX0 == 502 && e.boxX1 == 640) lights.insert(e.base);
    EXPECT_EQ(static_cast<int>(lights.size()), c.nitroLights + c.advantageLights);
  }
}

TEST_F(Hud, TheLapSplitShowsFromTheSecondLapForFiveSecondsWithTheTimeOffTheLeader) {
  race1("i04.bin", TRACKTYPE_INDOOR);
  started(0.0f);
  CHud& h = hud();
  CStats& s = bike().bikeStats;
  auto closeLap = [&](float lapTime) {
    s._currentLapTime = lapTime;
    s.setLapTime(globalTime);
  };
  auto picture = [&](float t) {
    globalTime = t;
    return printed([&] {
      h.update(CQmGame::view[0], 0.0f);
      h.render(CQmGame::view[0]);
    });
  };
  closeLap(61.0f);
  picture(70.0f);  // the stat lines notice the lap
  Lines lines = picture(70.1f);
  EXPECT_EQ(countWith(lines, "Last Lap"), 0);
  closeLap(59.5f);
  s.timeOffLeader = 0.0f;
  picture(130.0f);
  lines = picture(130.1f);
  EXPECT_TRUE(has(lines, "uni18.fnt 0 0 1 Last Lap +0.01.50"));
  EXPECT_EQ(countWith(lines, "Time Off Leader"), 0);
  EXPECT_TRUE(has(picture(134.9f), "uni18.fnt 0 0 1 Last Lap +0.01.50"));
  EXPECT_EQ(countWith(picture(135.2f), "Last Lap"), 0);
  closeLap(62.0f);
  s.timeOffLeader = 2.5f;
  picture(200.0f);
  lines = picture(200.1f);
  EXPECT_TRUE(has(lines, "uni18.fnt 0 0 1 Last Lap -0.02.50"));
  EXPECT_TRUE(has(lines, "uni18.fnt 0 20 1 Time Off Leader +0.02.50"));
  // The race over, the results table covers the view: the split of the last lap does not show through it.
  closeLap(63.0f);
  s.timeOffLeader = 4.0f;
  picture(300.0f);
  switches().allHudOff();
  lines = picture(300.1f);
  EXPECT_EQ(countWith(lines, "Last Lap"), 0);
  EXPECT_EQ(countWith(lines, "Time Off Leader"), 0);
}

TEST_F(Hud, InSplitScreenTheDialAndTheRadarStayOffEvenWhenSwitchedOn) {
  race1("i04.bin", TRACKTYPE_INDOOR, 2);
  CPauseObj::pauseSwitch = 1;
  for (int p = 0; p < 2; ++p) {
    switches(p).setSpeedHUD();
    switches(p).setRadarHUD();
    ASSERT_EQ(switches(p)._speedHudON, 1);
    ASSERT_EQ(switches(p)._radarHudON, 1);
  }
  for (int p = 0; p < 2; ++p) {
    const std::vector<GsLogEntry> drawn = hudPrimitives(p);
    // The dial and the map stand right of x 490 on the screen; the stat box and lines on the left.
    for (const GsLogEntry& e : drawn) EXPECT_LT(e.boxX1, 490) << "view " << p;
    EXPECT_FALSE(drawn.empty()) << "view " << p;
    EXPECT_EQ(switches(p)._speedHudON, 0);
    EXPECT_EQ(switches(p)._radarHudON, 0);
  }
}

TEST_F(Hud, APanelSwitchedOffDrawsNothingInItsRectangle) {
  race1("i04.bin", TRACKTYPE_INDOOR);
  CPauseObj::pauseSwitch = 1;
  // On the screen: the stat box at x 10-162 top left, the map and its frame from x 494 top
  // right, the dial from x 502 bottom right.
  auto inStatBox = [](const GsLogEntry& e) { return e.boxX1 <= 162 && e.boxY1 < 150; };
  auto inRadar = [](const GsLogEntry& e) { return e.boxX0 >= 494 && e.boxY1 < 150; };
  auto onDial = [](const GsLogEntry& e) { return e.boxX0 >= 502 && e.boxY0 > 300; };
  struct Case {
    const char* panel;
    void (CHudModel::*toggle)();
    bool (*in)(const GsLogEntry&);
  } const cases[] = {{"stats", &CHudModel::setStatsHUD, +inStatBox},
                     {"radar", &CHudModel::setRadarHUD, +inRadar},
                     {"speed", &CHudModel::setSpeedHUD, +onDial}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.panel);
    int on = 0, off = 0;
    for (const GsLogEntry& e : hudPrimitives()) on += c.in(e);
    (switches().*c.toggle)();
    for (const GsLogEntry& e : hudPrimitives()) off += c.in(e);
    (switches().*c.toggle)();
    EXPECT_GT(on, 0);
    EXPECT_EQ(off, 0);
  }
}

TEST_F(Hud, APausedRaceHoldsEveryBikeWhereItStands) {
  race1("i04.bin", TRACKTYPE_INDOOR, 1, 1);
  run(150);  // through the start: the bikes may go
  // The player's bike set moving just before the pause.
  bike().chassis->m_linearVelocity = Phys::Vector3(0.0f, 0.0f, 8.0f);
  CPauseObj::pauseSwitch = 1;
  std::vector<qmVector3d> held;
  for (uint32_t i = 0; i < CQmGame::numOfTotalRacers; ++i) held.push_back(bike(static_cast<int>(i)).position);
  const float clock = globalTime;
  run(10);
  EXPECT_EQ(globalTime, clock);
  for (uint32_t i = 0; i < CQmGame::numOfTotalRacers; ++i) {
    EXPECT_EQ(bike(static_cast<int>(i)).position.x, held[i].x) << i;
    EXPECT_EQ(bike(static_cast<int>(i)).position.z, held[i].z) << i;
  }
  CPauseObj::pauseSwitch = 0;
  run(10);
  // Resumed, it goes on.
  EXPECT_GT(std::hypot(bike().position.x - held[0].x, bike().position.z - held[0].z), 10.0f);
}

// ---- Radar ----

TEST_F(Hud, TheMapIsCutToOneCopyOfTheImageAroundThePlayer) {
  race1("i04.bin", TRACKTYPE_INDOOR);
  CPauseObj::pauseSwitch = 1;
  const float W = 224.0f * static_cast<float>(CWorldModel::worldDepthInTiles) *
                  static_cast<float>(CSubtileModel::gridSize);
  struct Case {
    float u, v;
    uint16_t x0, y0, x1, y1;
  } const cases[] = {{0.5f, 0.5f, 502, 27, 629, 142},
                     {0.0625f, 0.9375f, 550, 71, 629, 142},
                     {0.9375f, 0.0625f, 502, 27, 581, 98}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.u);
    bike().position.x = c.u * W;
    bike().position.z = c.v * W;
    const qmVector3d held = bike().position;
    int maps = 0;
    for (const GsLogEntry& e : hudPrimitives()) {
      // The map's quad: (182, -219) to (310, -91) in the view, (502, 5) on the screen.
      if (e.boxX0 == 502 && e.boxX1 == 630) {
        ++maps;
        EXPECT_EQ(e.scissorX0, c.x0);
        EXPECT_EQ(e.scissorY0, c.y0);
        EXPECT_EQ(e.scissorX1, c.x1);
        EXPECT_EQ(e.scissorY1, c.y1);
      } else {
        EXPECT_EQ(e.scissorX0, 0);
        EXPECT_EQ(e.scissorY0, 0);
        EXPECT_EQ(e.scissorX1, 639);
        EXPECT_EQ(e.scissorY1, 447);
      }
    }
    EXPECT_GT(maps, 0);
    // Paused, the bike stays where it was put.
    EXPECT_EQ(bike().position.x, held.x);
    EXPECT_EQ(bike().position.z, held.z);
  }
}

TEST_F(Hud, TheMapsColourLiesOnlyInItsWindowCutByTheScissorAndFillsIt) {
  race1("i04.bin", TRACKTYPE_INDOOR);
  CPauseObj::pauseSwitch = 1;
  // A one-colour map in place of the world's.
  const GfxColour colour{250, 10, 240, 255};
  std::vector<uint8_t> file;
  std::string error;
  ASSERT_TRUE(gfxWriteDirect(16, 16, 32, std::vector<GfxColour>(16 * 16, colour), GfxFileOptions{}, file, &error))
      << error;
  void* image = x_fn_malloc(static_cast<int>(file.size()), "one-colour map", 0);
  ASSERT_NE(image, nullptr);
  std::memcpy(image, file.data(), file.size());
  CTexture oneColour(static_cast<_FS_BITMAP*>(image), static_cast<int32_t>(file.size()));
  auto& store = CResourceStorage<CTexture>::instance.data;
  const int32_t map = hud().hudData.radarId;
  ASSERT_GE(map, 0);
  CTexture* const world = store[static_cast<std::size_t>(map)];
  store[static_cast<std::size_t>(map)] = &oneColour;

  const float W = 224.0f * static_cast<float>(CWorldModel::worldDepthInTiles) *
                  static_cast<float>(CSubtileModel::gridSize);
  bike().position.x = 0.0625f * W;
  bike().position.z = 0.9375f * W;
  run(3);
  int x0 = 0, y0 = 0, x1 = -1, y1 = -1;  // the map's quad on the screen, cut by its scissor
  for (const GsLogEntry& e : hudPrimitives()) {
    if (e.boxX0 != 502 || e.boxX1 != 630) continue;
    x0 = std::max<int>(e.boxX0, e.scissorX0), y0 = std::max<int>(e.boxY0, e.scissorY0);
    x1 = std::min<int>(e.boxX1, e.scissorX1), y1 = std::min<int>(e.boxY1, e.scissorY1);
  }
  store[static_cast<std::size_t>(map)] = world;
  ASSERT_EQ(x0, 550);
  ASSERT_EQ(y0, 71);
  const uint8_t* screen = readScreen();
  int inside = 0, filled = 0, outside = 0;
  for (int y = 0; y < static_cast<int>(kGsScreenHeight); ++y) {
    for (int x = 0; x < static_cast<int>(kGsScreenWidth); ++x) {
      const uint8_t* p = screen + 4 * (y * static_cast<int>(kGsScreenWidth) + x);
      const bool mapColour = p[0] == colour.r && p[1] == colour.g && p[2] == colour.b;
      if (x >= x0 && x <= x1 && y >= y0 && y <= y1) {
        ++inside;
        filled += mapColour;
      } else if (mapColour && (x < x0 - 1 || x > x1 + 1 || y < y0 - 1 || y > y1 + 1)) {
        ++outside;
      }
    }
  }
  run(2);  // no picture in flight draws from the image any more
  x_free(image);
  EXPECT_EQ(outside, 0);
  // All but the markers: the player's arrow at the centre, the checkpoint's blip or arrow, the gates.
  EXPECT_GT(filled, inside * 85 / 100) << filled << " of " << inside;
}

// Near the world's edge one copy of the map fills only part of the window. The rest of the frame
// is an opaque backdrop: the scene behind (sky, ground) never shows through as a strip. The copy's
// rows and columns follow from the player's place alone: x 320 + 246 - 256·u onwards, rows from
// 224 - 0.9·(411 - 256·v) down to 224 - 0.9·91.
TEST_F(Hud, WhereTheMapDoesNotReachTheFrameShowsItsBackdropNotTheScene) {
  race1("i04.bin", TRACKTYPE_INDOOR);
  CPauseObj::pauseSwitch = 1;
  const GfxColour colour{250, 10, 240, 255};
  std::vector<uint8_t> file;
  std::string error;
  ASSERT_TRUE(gfxWriteDirect(16, 16, 32, std::vector<GfxColour>(16 * 16, colour), GfxFileOptions{}, file, &error))
      << error;
  void* image = x_fn_malloc(static_cast<int>(file.size()), "one-colour map", 0);
  ASSERT_NE(image, nullptr);
  std::memcpy(image, file.data(), file.size());
  CTexture oneColour(static_cast<_FS_BITMAP*>(image), static_cast<int32_t>(file.size()));
  auto& store = CResourceStorage<CTexture>::instance.data;
  const int32_t map = hud().hudData.radarId;
  ASSERT_GE(map, 0);
  CTexture* const world = store[static_cast<std::size_t>(map)];
  store[static_cast<std::size_t>(map)] = &oneColour;
  const float W = 224.0f * static_cast<float>(CWorldModel::worldDepthInTiles) *
                  static_cast<float>(CSubtileModel::gridSize);
  // u 1/8: the copy starts 32 columns into the window; v 7/8: its top edge is 32 units down.
  bike().position.x = 0.125f * W;
  bike().position.z = 0.875f * W;
  run(3);
  const uint8_t* screen = readScreen();
  store[static_cast<std::size_t>(map)] = world;
  const int copyLeft = 534, copyTop = 56;  // ceil(320 + 246 - 32), ceil(224 - 0.9·(411 - 224))
  const int windowLeft = 502, windowRight = 629, windowTop = 27, windowBottom = 142;
  int offMap = 0, backdrop = 0, mapInside = 0, copyPixels = 0, mapOutside = 0;
  for (int y = 20; y <= 148; ++y) {
    for (int x = 494; x <= 637; ++x) {
      const uint8_t* p = screen + 4 * (y * static_cast<int>(kGsScreenWidth) + x);
      const bool mapColour = p[0] == colour.r && p[1] == colour.g && p[2] == colour.b;
      const bool inWindow = x >= windowLeft && x <= windowRight && y >= windowTop && y <= windowBottom;
      const bool inCopy = inWindow && x >= copyLeft && y >= copyTop;
      if (inCopy) {
        ++copyPixels;
        mapInside += mapColour;
      } else {
        mapOutside += mapColour;
        if (inWindow) {
          ++offMap;
          backdrop += p[0] == 24 && p[1] == 32 && p[2] == 40;
        }
      }
    }
  }
  run(2);  // no picture in flight draws from the image any more
  x_free(image);
  EXPECT_EQ(mapOutside, 0);
  // All but the markers (the player's arrow, the blip, the gates).
  EXPECT_GT(mapInside, copyPixels * 85 / 100) << mapInside << " of " << copyPixels;
  ASSERT_GT(offMap, 3000);
  EXPECT_GT(backdrop, offMap * 90 / 100) << backdrop << " of " << offMap;
}

TEST_F(Hud, ABikeFarOutsideTheWorldCutsTheMapWithinTheScreen) {
  race1("i04.bin", TRACKTYPE_INDOOR);
  CPauseObj::pauseSwitch = 1;
  bike().position.x = -1.0e7f;
  bike().position.z = 1.0e7f;
  for (const GsLogEntry& e : hudPrimitives()) {
    EXPECT_LE(e.scissorX1, 639);
    EXPECT_LE(e.scissorY1, 447);
  }
}

TEST_F(Hud, ARivalWithinTheWindowGetsAYellowMarker) {
  race1("i04.bin", TRACKTYPE_INDOOR, 1, 1);
  ASSERT_EQ(224 * CWorldModel::worldDepthInTiles * CSubtileModel::gridSize, 28672);
  CPauseObj::pauseSwitch = 1;
  struct Case {
    float east;
    int markers;
  } const cases[] = {{1000.0f, 1}, {8000.0f, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.east);
    // Every rival far away but one, `east` units east of the player.
    for (uint32_t i = 1; i < CQmGame::numOfTotalRacers; ++i) {
      bike(static_cast<int>(i)).position = bike().position;
      bike(static_cast<int>(i)).position.z += 20000.0f;
    }
    bike(1).position = bike().position;
    bike(1).position.x += c.east;
    // Untextured (PRIM's TME, bit 4, off), 5 units a side, 1000 / 28672 of the map's 256 units east of its centre.
    std::set<std::pair<int, int>> markers;
    for (const GsLogEntry& e : hudPrimitives()) {
      if ((e.prim & 0x10) != 0) continue;
      if (e.boxX0 == 494 && e.boxX1 == 638) continue;  // the frame's backdrop, (174, -223) to (318, -87)
      EXPECT_LE(e.boxX1 - e.boxX0, 6);
      EXPECT_NEAR((e.boxX0 + e.boxX1) / 2.0, 320.0 + 246.0 + 256.0 * c.east / 28672.0, 1.5);
      markers.insert({e.boxX0, e.boxY0});
    }
    EXPECT_EQ(static_cast<int>(markers.size()), c.markers);
  }
}

TEST_F(Hud, TheBlipAnimatesAndOnBajaAnArrowPointsToTheNextCheckpoint) {
  struct Case {
    const char* world;
    TrackType type;
    bool arrowInView;
  } const cases[] = {{"b01.bin", TRACKTYPE_BAJA, true}, {"i04.bin", TRACKTYPE_INDOOR, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.world);
    race1(c.world, c.type);
    CHud& h = hud();
    h.hudData.frame = 0;
    for (int i = 0; i < 25; ++i) {
      globalTime = 0.01f + 0.01f * static_cast<float>(i);
      h.update(CQmGame::view[0], 0.0f);
    }
    EXPECT_EQ(h.hudData.frame, 5u);
    ASSERT_GE(h.hudData.arrow3dId, 0);
    bool inView = false;
    for (auto* o : CQmGame::view[0]->_objects) inView |= o == h.hudData.arrow3dView && o != nullptr;
    EXPECT_EQ(inView, c.arrowInView);
    h.setHudArrowPos(qmVector3d(1.0f, 2.0f, 3.0f));
    const CModelObject* arrow = race->model->getObject(h.hudData.arrow3dId);
    ASSERT_NE(arrow, nullptr);
    EXPECT_EQ(arrow->position.x, 1.0f);
    EXPECT_EQ(arrow->position.z, 3.0f);
  }
}

// ---- Track messages ----

TEST_F(Hud, OffTrackCountsDownAndPutsTheBikeBackAfterFourSeconds) {
  race1("i04.bin", TRACKTYPE_INDOOR);
  CHud& h = hud();
  PhysBike& b = bike();
  const _CHudData& d = h.hudData;
  b.trackToHudOffTrack = 2;
  b.trackToHudMissedCheckPoint = 12;
  h.trackToHud(0, 0, 10.0f, CQmGame::view[0]);  // armed
  ASSERT_EQ(d.offTrackActive, 1);
  struct Case {
    float t;
    int image;  // count-down image index, -1 none
  } const cases[] = {{11.0f, -1}, {11.5f, 2}, {12.5f, 1}, {13.5f, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t);
    h.hudData.offTrackCountDownTex = nullptr;
    const Lines lines = printed([&] { h.trackToHud(0, 0, c.t, CQmGame::view[0]); });
    if (c.image < 0) {
      EXPECT_TRUE(lines.empty());
      EXPECT_EQ(d.offTrackCountDownTex, nullptr);
    } else {
      EXPECT_EQ(lines, Lines{"uni18.fnt -55 35 0 OFF TRACK"});
      ASSERT_NE(d.offTrackCountDownTex, nullptr);
      EXPECT_EQ(d.offTrackCountDownTex->texData, pixelsOf(d.CoundDownFramesID[c.image]));
    }
  }

  b.position = qmVector3d(0.0f, 0.0f, 0.0f);
  h.trackToHud(0, 0, 14.0f, CQmGame::view[0]);
  EXPECT_EQ(b.trackToHudMissedCheckPoint, 8u);
  EXPECT_NEAR(b.position.x, b.crashResetPos.x, 1.0f);
  EXPECT_NEAR(b.position.z, b.crashResetPos.z, 1.0f);
  EXPECT_EQ(d.offTrackActive, 0);
}

bool offTrackGround(float x, float z) {
  const int type = CTerrainType::getInstance()->getTypeAtPoint(x, z);
  return type >= offHardpack && type <= 107;
}

TEST_F(Hud, ABikeLeftIdleOffTheTrackIsPutBackOnTheLineFourSecondsAfterTheMessageArms) {
  race1("i04.bin", TRACKTYPE_INDOOR);
  PhysBike& b = bike();
  // Off-track ground beside the line, at the bike's place along it.
  qmVector3d at, tangent;
  ASSERT_TRUE(CSplineManager::getSplineManager()->getPoint(b.curWayTime, WayPoint, at, tangent));
  const float length = std::sqrt(tangent.x * tangent.x + tangent.z * tangent.z);
  ASSERT_GT(length, 0.0f);
  const float sx = -tangent.z / length, sz = tangent.x / length;
  qmVector3d spot = at;
  bool found = false;
  for (float d = 300.0f; d < 3500.0f && !found; d += 50.0f) {
    for (float side : {1.0f, -1.0f}) {
      if (found || !offTrackGround(at.x + side * d * sx, at.z + side * d * sz)) continue;
      // A little further in, so that the whole bike stands on it.
      spot.x = at.x + side * (d + 150.0f) * sx;
      spot.z = at.z + side * (d + 150.0f) * sz;
      found = offTrackGround(spot.x, spot.z);
    }
  }
  ASSERT_TRUE(found) << "no off-track ground within 35 m of the line";
  tangent.y = 0.0f;
  b.setStartPos(spot, tangent * (1.0f / length));

  const _CHudData& d = hud().hudData;
  int armed = -1, firstText = -1, reset = -1;
  std::vector<uint32_t> images;  // the count-down image drawn each picture after arming, 0 none
  // The ground is read once the race has started (about 150 pictures in).
  for (int picture = 0; picture < 330 && reset < 0; ++picture) {
    const qmVector3d before = b.position;
    hud().hudData.offTrackCountDownTex = nullptr;
    const Lines lines = texts(printed([this] { run(1); }));
    ASSERT_EQ(CPauseObj::pauseSwitch, 0);
    if (armed < 0 && d.offTrackActive != 0) armed = picture;
    if (armed < 0) continue;
    images.push_back(d.offTrackCountDownTex != nullptr ? d.offTrackCountDownTex->texData : 0);
    if (firstText < 0 && has(lines, "OFF TRACK")) firstText = picture;
    const float moved = std::hypot(b.position.x - before.x, b.position.z - before.z);
    if (moved > 100.0f) reset = picture;
  }
  ASSERT_GE(armed, 0) << "the message never armed";
  ASSERT_GE(reset, 0) << "the bike was never put back";
  // A picture is 1/30 s of race time: the text from 1.0 s, the reset at 4.0 s, never earlier.
  EXPECT_EQ(firstText - armed, 30);
  EXPECT_EQ(reset - armed, 120);
  EXPECT_NEAR(b.position.x, b.crashResetPos.x, 100.0f);
  EXPECT_NEAR(b.position.z, b.crashResetPos.z, 100.0f);
  EXPECT_FALSE(offTrackGround(b.position.x, b.position.z));
  // Three count-down images, one a second, in turn: 145, 144, 143.
  std::vector<uint32_t> shown;
  for (uint32_t image : images)
    if (image != 0 && (shown.empty() || shown.back() != image)) shown.push_back(image);
  EXPECT_EQ(shown, (std::vector<uint32_t>{pixelsOf(d.CoundDownFramesID[2]), pixelsOf(d.CoundDownFramesID[1]),
                                          pixelsOf(d.CoundDownFramesID[0])}));
  EXPECT_EQ(std::count(images.begin(), images.end(), 0u), 30 + 1);  // none before 1.0 s, none at the reset
}

TEST_F(Hud, AMissedCheckpointNamesItAndABikeStillOffTrackArmsAgain) {
  race1("o01.bin", TRACKTYPE_OUTDOOR);
  CHud& h = hud();
  PhysBike& b = bike();
  b.trackToHudOffTrack = 2;
  b.trackToHudMissedCheckPoint = 10;
  h.trackToHud(0, 0, 10.0f, CQmGame::view[0]);
  EXPECT_EQ(h.hudData.missedCheckPointActive, 1);
  const Lines lines = printed([&] { h.trackToHud(0, 0, 11.5f, CQmGame::view[0]); });
  EXPECT_EQ(lines, Lines{"uni18.fnt -55 35 0 MISSED CHECKPOINT"});
  h.trackToHud(0, 0, 14.0f, CQmGame::view[0]);  // the reset
  EXPECT_EQ(h.hudData.offTrackActive, 0);
  b.trackToHudOffTrack = 2;  // still off the track the next picture
  h.trackToHud(0, 0, 14.05f, CQmGame::view[0]);
  EXPECT_EQ(h.hudData.offTrackActive, 1);
  EXPECT_FLOAT_EQ(h.hudData.offTrackTimeStamp, 14.05f);
  EXPECT_EQ(h.hudData.missedCheckPointActive, 0);  // the reset cleared the code
}

TEST_F(Hud, WrongWayOnlyOnIndoorAndOutdoorTracksAndNothingInADemoRace) {
  struct Case {
    const char* world;
    TrackType type;
    bool demo;
    bool wrongWay;
  } const cases[] = {{"i04.bin", TRACKTYPE_INDOOR, false, true},
                     {"o01.bin", TRACKTYPE_OUTDOOR, false, true},
                     {"b01.bin", TRACKTYPE_BAJA, false, false},
                     {"i04.bin", TRACKTYPE_INDOOR, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.world + std::string(c.demo ? " demo" : ""));
    race1(c.world, c.type);
    CHud& h = hud();
    bike().trackToHudWrongWay = 1;
    bike().trackToHudOffTrack = 8;
    bike().trackToHudMissedCheckPoint = 10;
    bike().bikeStats.holeShot = 1;
    bike().trackBonus.currentBonusAwarded = 0;
    if (c.demo) CDemoLoopManager::setDemoLoopState(DL_IN_GAME);
    const Lines lines = printed([&] {
      h.trackToHud(0, 0, 20.0f, CQmGame::view[0]);
      h.checkHoleShot(20.0f);
      h.checkTrackBonus(20.0f);
    });
    CDemoLoopManager::setDemoLoopState(DL_DISABLED);
    EXPECT_EQ(has(lines, "uni18.fnt -50 0 0 WRONG WAY"), c.wrongWay);
    if (c.demo) {
      EXPECT_TRUE(lines.empty());
    }
  }
}

// The Baja arrow faces the chase camera, a compass on the screen: laid along the ground, the camera
// saw it edge-on, a plank. Its tip (the model's -y) lies across the picture, pointing up it for the
// gate ahead and to the side the gate lies; its thickness (z) runs along the camera's view.
TEST_F(Hud, OnBajaTheArrowFacesTheCameraAndPointsWhereTheGateLies) {
  race1("b01.bin", TRACKTYPE_BAJA);
  CHud& h = hud();
  h.render(CQmGame::view[0]);
  const auto* camera = dynamic_cast<const CCamera*>(race->model->getObject(bike().cameraId));
  auto* world = dynamic_cast<CWorldModel*>(race->model->getObject(race->model->worldId));
  ASSERT_NE(camera, nullptr);
  ASSERT_NE(world, nullptr);
  ASSERT_LT(bike().currentCheckPoint, world->gateObjects.size());
  const _quaternion q = h.hudData.arrow3dModel->qOrientation;
  auto turned = [&](float x, float y, float z) {
    _vector3d v{x, y, z}, out{};
    Q_TransformVect(&q, &out, &v);
    return qmVector3d(out.x, out.y, out.z);
  };
  const qmVector3d tip = turned(0, -1, 0), thickness = turned(0, 0, 1);
  EXPECT_NEAR(tip * camera->forwardVec, 0.0f, 1e-3f) << "the tip lies across the picture";
  EXPECT_NEAR(thickness * camera->forwardVec, -1.0f, 1e-3f) << "the lighter face (+z) towards the camera";
  const qmVector3d d = world->gateObjects[bike().currentCheckPoint].position - camera->position;
  const float across = d * camera->rightVec, ahead = d * camera->forwardVec;
  const float length = std::sqrt(across * across + ahead * ahead);
  // Up the picture is against the camera's up vector.
  EXPECT_NEAR(tip * camera->upVec, -ahead / length, 1e-3f);
  EXPECT_NEAR(tip * camera->rightVec, across / length, 1e-3f);
}

TEST_F(Hud, TheHoleShotIsAnnouncedOnceForTwoSeconds) {
  race1("i04.bin", TRACKTYPE_INDOOR, 1, 1);
  CHud& h = hud();
  bike().bikeStats.holeShot = 1;
  EXPECT_EQ(printed([&] { h.checkHoleShot(5.0f); }), Lines{"uni18.fnt 0 -200 1 HOLE SHOT PLAYER 1"});
  EXPECT_EQ(printed([&] { h.checkHoleShot(7.0f); }), Lines{"uni18.fnt 0 -200 1 HOLE SHOT PLAYER 1"});
  EXPECT_TRUE(printed([&] { h.checkHoleShot(7.1f); }).empty());
  EXPECT_TRUE(printed([&] { h.checkHoleShot(9.0f); }).empty());  // never again

  race1("i04.bin", TRACKTYPE_INDOOR, 1, 1);
  bike(4).bikeStats.holeShot = 1;
  const std::string name = bike(4).playerName;
  ASSERT_FALSE(name.empty());
  EXPECT_EQ(printed([&] { hud().checkHoleShot(5.0f); }), Lines{"uni18.fnt 0 -200 1 HOLE SHOT " + name});

  // In split screen, at the top of the player's half, clear of the rider in its middle.
  race1("i04.bin", TRACKTYPE_INDOOR, 2, 1);
  bike(0).bikeStats.holeShot = 1;
  EXPECT_EQ(printed([&] { hud().checkHoleShot(5.0f); }), Lines{"uni18.fnt 0 -100 1 HOLE SHOT PLAYER 1"});
}

TEST_F(Hud, ATrackBonusShowsItsRecordTextForThreeSecondsPrintedAsWritten) {
  struct Case {
    int humans;
    const char* text;
    const char* font;
  } const cases[] = {{1, "BIG AIR BONUS", "uni25.fnt"}, {2, "BIG AIR BONUS", "uni18.fnt"},
                     {1, "100% AIR %s%n", "uni25.fnt"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    race1("i04.bin", TRACKTYPE_INDOOR, c.humans);
    std::snprintf(CTrackBonus::trackBonusAwards[2].bonusFlavorRecText,
                  sizeof CTrackBonus::trackBonusAwards[2].bonusFlavorRecText, "%s", c.text);
    bike(c.humans - 1).trackBonus.currentBonusAwarded = 2;
    CHud& h = hud();
    const std::string line = std::string(c.font) + " -300 200 0 " + c.text;
    EXPECT_EQ(printed([&] { h.checkTrackBonus(5.0f); }), Lines{line});
    EXPECT_EQ(bike(c.humans - 1).trackBonus.currentBonusAwarded, -1);
    EXPECT_EQ(printed([&] { h.checkTrackBonus(8.0f); }), Lines{line});
    EXPECT_TRUE(printed([&] { h.checkTrackBonus(8.1f); }).empty());
  }
}

// ---- Stunt list ----

class HudStunts : public Hud {
 protected:
  // The jump's summary as the statistics write it.
  static void jump(std::initializer_list<std::tuple<const char*, int, int>> stunts, int multiplier, int total) {
    CStats& s = bike().bikeStats;
    int j = 0;
    for (const auto& [name, score, repeat] : stunts) {
      std::snprintf(s._stuntsToHudStuntStrings[j], sizeof s._stuntsToHudStuntStrings[j], "%s", name);
      s._stuntsToHudStuntScores[j] = score;
      s._stuntsToHudStuntRepeatScores[j] = repeat;
      ++j;
    }
    s._stuntsToHudNumStunts = j;
    s._stuntsToHudStuntMultiplier = multiplier;
    s._stuntsToHudTotalScoreThisJump = total;
    s._isStuntsToHudActive = 1;
  }
};

TEST_F(HudStunts, AScoredJumpSlidesInItsListAndEmptiesTheSummaryAfterFourSeconds) {
  race1("i04.bin", TRACKTYPE_INDOOR);
  CHud& h = hud();
  jump({{"Can Can", 500, 0}, {"Heel Clicker", 800, 0}}, 3, 3900);
  const Lines first = printed([&] { h.checkStuntsToHud(10.0f); });
  const Lines expected = {"Can Can 500", "Heel Clicker 800", "Score 1300", "Multiplier x3", "----------",
                          "Total 3900"};
  EXPECT_EQ(texts(first), expected);
  for (std::size_t i = 0; i < first.size(); ++i)
    EXPECT_EQ(first[i].substr(0, first[i].size() - expected[i].size()),
              "unism.fnt " + std::to_string(495 - 5 * static_cast<int>(i)) + " " +
                  std::to_string(-90 + 15 * static_cast<int>(i)) + " 2 ");
  // Five more calls make 36 steps; the seventh brings it to 300 on the 40th step, then it holds.
  for (int call = 0; call < 5; ++call) h.checkStuntsToHud(10.1f);
  EXPECT_EQ(h.hudData.stuntsToHudMoveCounter, 500 - 5 * 36);
  Lines later = printed([&] { h.checkStuntsToHud(10.2f); });
  Lines xs;
  for (const std::string& l : later) xs.push_back(l.substr(10, 3));
  EXPECT_EQ(xs, (Lines{"315", "310", "305", "300", "300", "300"}));
  EXPECT_EQ(h.hudData.stuntsToHudMoveDelay, 2);
  later = printed([&] { h.checkStuntsToHud(13.9f); });
  EXPECT_EQ(countWith(later, "unism.fnt 300 "), 6);
  EXPECT_TRUE(printed([&] { h.checkStuntsToHud(14.0f); }).empty());
  const CStats& s = bike().bikeStats;
  EXPECT_EQ(s._isStuntsToHudActive, 0);
  EXPECT_EQ(s._stuntsToHudTotalScoreThisJump, 0);
  EXPECT_EQ(s._stuntsToHudStuntMultiplier, 0);
  EXPECT_EQ(s._stuntsToHudStuntScores[1], 0);
  EXPECT_EQ(s._stuntsToHudStuntStrings[0][0], '\0');
  EXPECT_TRUE(printed([&] { h.checkStuntsToHud(14.1f); }).empty());
}

TEST_F(HudStunts, RepeatsDeductAndASingleStuntHasNoMultiplierLines) {
  struct Case {
    int score, repeat, multiplier;
    Lines expected;
  } const cases[] = {
      {1200, 100, 2, {"Whip 1200", "Repeat -100", "Score 550", "Multiplier x2", "----------", "Total 1100"}},
      {200, 500, 2, {"Whip 200", "Repeat -100", "Score 550", "Multiplier x2", "----------", "Total 1100"}},
      {700, 0, 1, {"Whip 700", "----------", "Total 1100"}},
  };
  race1("i04.bin", TRACKTYPE_INDOOR);
  float t = 10.0f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.score);
    jump({{"Whip", c.score, c.repeat}}, c.multiplier, 1100);
    EXPECT_EQ(texts(printed([&] { hud().checkStuntsToHud(t); })), c.expected);
    hud().checkStuntsToHud(t + 4.0f);
    t += 10.0f;
  }
}

TEST_F(HudStunts, PausedTheListWaitsAndAComputerRidersJumpShowsNothing) {
  race1("i04.bin", TRACKTYPE_INDOOR, 1, 1);
  CHud& h = hud();
  jump({{"Nac Nac", 400, 0}}, 1, 400);
  h.checkStuntsToHud(10.0f);
  const int32_t at = h.hudData.stuntsToHudMoveCounter;
  CPauseObj::pauseSwitch = 1;
  EXPECT_TRUE(printed([&] { h.checkStuntsToHud(10.0f); }).empty());
  EXPECT_EQ(h.hudData.stuntsToHudMoveCounter, at);
  CPauseObj::pauseSwitch = 0;
  const Lines lines = printed([&] { h.checkStuntsToHud(10.0f); });
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "unism.fnt " + std::to_string(at - 5) + " -90 2 Nac Nac 400");
  h.checkStuntsToHud(15.0f);

  // A computer rider's summary is never the player's list.
  CStats& rival = bike(3).bikeStats;
  std::snprintf(rival._stuntsToHudStuntStrings[0], sizeof rival._stuntsToHudStuntStrings[0], "Superman");
  rival._stuntsToHudNumStunts = 1;
  rival._stuntsToHudStuntScores[0] = 900;
  rival._isStuntsToHudActive = 1;
  EXPECT_TRUE(printed([&] { h.checkStuntsToHud(20.0f); }).empty());
}

TEST_F(HudStunts, AStuntNameWithPercentSignsIsPrintedAsWritten) {
  race1("i04.bin", TRACKTYPE_INDOOR);
  jump({{"50% %s%n Flip", 300, 0}}, 1, 300);
  EXPECT_EQ(texts(printed([&] { hud().checkStuntsToHud(10.0f); })),
            (Lines{"50% %s%n Flip 300", "----------", "Total 300"}));
}

// ---- Freestyle ----

TEST_F(Hud, TheFreestyleRankingStartsWithThePlayerLastAndSevenSeededRivals) {
  struct Case {
    int rider;
    std::vector<int> rivals;
  } const cases[] = {{3, {0, 1, 2, 4, 5, 6, 7}}, {8, {0, 1, 2, 3, 4, 5, 6}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rider);
    std::vector<std::vector<std::pair<std::string, int>>> tables;
    for (int run = 0; run < 2; ++run) {
      gameOptions.rider[0] = c.rider;
      ResetRandom();
      race1("f01.bin", TRACKTYPE_FREESTYLE);
      const CHudModel& m = switches();
      EXPECT_EQ(m._freeStylePlayerPos, 7);
      EXPECT_STREQ(m._freeStyleRankNames[7], qmRiderAttributes[c.rider].name);
      EXPECT_EQ(m._freeStyleRankScores[7], 0);
      std::set<std::string> names;
      std::vector<std::pair<std::string, int>> table;
      for (int row = 0; row < 7; ++row) {
        names.insert(m._freeStyleRankNames[row]);
        EXPECT_GE(m._freeStyleRankScores[row], 3000);
        EXPECT_LE(m._freeStyleRankScores[row], 10000);
        if (row > 0) {
          EXPECT_GE(m._freeStyleRankScores[row - 1], m._freeStyleRankScores[row]);
        }
        table.emplace_back(m._freeStyleRankNames[row], m._freeStyleRankScores[row]);
      }
      std::set<std::string> expected;
      for (int r : c.rivals) expected.insert(qmRiderAttributes[r].name);
      EXPECT_EQ(names, expected);
      tables.push_back(table);
    }
    EXPECT_EQ(tables[0], tables[1]);  // same seed, same table
  }
}

TEST_F(Hud, TheFreestylePlayerMovesUpOnlyPastLowerScoresAndTheTableSlides) {
  struct Case {
    int score;
    bool statsOn;
    int position;
  } const cases[] = {{6500, true, 3}, {6000, true, 4}, {6500, false, 7}};
  const int rivals[7] = {9000, 8000, 7000, 6000, 5000, 4000, 3500};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.score);
    race1("f01.bin", TRACKTYPE_FREESTYLE);
    CHudModel& m = switches();
    CHud& h = hud();
    for (int row = 0; row < 7; ++row) m._freeStyleRankScores[row] = rivals[row];
    m._freeStyleRankScores[7] = 0;
    m._freeStylePlayerPos = 7;
    if (!c.statsOn) m.setStatsHUD();
    CPauseObj::pauseSwitch = 1;  // the statistics keep the score
    started(30.0f);
    bike().bikeStats.stuntScore = c.score;
    run(1);
    CPauseObj::pauseSwitch = 0;
    h.checkForPosChangeInStuntList(31.0f);
    EXPECT_EQ(m._freeStylePlayerPos, c.position);
    if (c.position != 7) {
      EXPECT_EQ(m._freeStyleRankScores[c.position], c.score);
      EXPECT_EQ(h._freeStyleChangeActivated, 1);
    }
  }
  // The slide: in to 300, a hold of 1000 steps, out to 500, where it stops.
  CHud& h = hud();
  CHudModel& m = switches();
  m._freeStyleRankScores[7] = 6500;
  h.checkForPosChangeInStuntList(40.0f);
  ASSERT_EQ(h._freeStyleChangeActivated, 1);
  int pictures = 1, lowest = 500;
  do {
    h.checkForPosChangeInStuntList(40.0f);
    lowest = std::min(lowest, h._freeStyleStringCounter);
    ++pictures;
  } while (h._freeStyleChangeActivated != 0 && pictures < 1000);
  EXPECT_EQ(lowest, 300);
  EXPECT_EQ(h._freeStyleStringCounter, 500);
  // 40 steps in, 1000 held, 40 out, a step for each of the eight rows a picture.
  EXPECT_EQ(pictures, (40 + 1000 + 40) / 8);
}

TEST_F(Hud, TheFreestyleStatLinesCountTheTimeDownAndRankingPrintsNamesAsWritten) {
  gameOptions.timeOrLap = 0;
  gameOptions.duration = 120;
  race1("f01.bin", TRACKTYPE_FREESTYLE);
  CPauseObj::pauseSwitch = 1;
  started(30.5f);
  bike().bikeStats.raceTime = 30.5f;
  bike().bikeStats.stuntScore = 2500;
  const Lines lines = printed([this] { run(1); });
  EXPECT_TRUE(has(lines, "uni18.fnt -258 -226 0 1.29.50"));
  EXPECT_TRUE(has(lines, "uni18.fnt -258 -207 0 2500"));
  EXPECT_EQ(switches()._freeStyleRankScores[7], 2500);

  std::snprintf(switches()._freeStyleRankNames[0], 20, "%s", "100% %n%s");
  switches()._freeStyleRankScores[7] = 99999;
  CPauseObj::pauseSwitch = 0;
  const Lines table = printed([] { hud().checkForPosChangeInStuntList(31.0f); });
  EXPECT_TRUE(has(texts(table), "100% %n%s"));
}

// Two players: each table holds both players under their own names and scores (this player last
// at the start, the other above), six rivals none named like a player; the other player's row
// follows that player's score, and the race end lists both.
TEST_F(Hud, TwoPlayersStandInBothFreestyleRankings) {
  gameOptions.rider[0] = 3;
  gameOptions.rider[1] = 5;
  race1("f01.bin", TRACKTYPE_FREESTYLE, 2);
  const std::string names[2] = {bike(0).playerName, bike(1).playerName};
  ASSERT_NE(names[0], names[1]);
  for (int player = 0; player < 2; ++player) {
    SCOPED_TRACE(player);
    const CHudModel& m = switches(player);
    EXPECT_EQ(m._freeStylePlayerPos, 7);
    EXPECT_EQ(m._freeStyleRankNames[7], names[player]);
    EXPECT_EQ(m._freeStyleRankNames[6], names[1 - player]);
    EXPECT_EQ(m._freeStyleRankRacers[6], 1 - player);
    for (int row = 0; row < 6; ++row) {
      EXPECT_NE(m._freeStyleRankNames[row], names[0]) << row;
      EXPECT_NE(m._freeStyleRankNames[row], names[1]) << row;
      EXPECT_EQ(m._freeStyleRankRacers[row], -1) << row;
    }
  }
  // Player 2 scores 1506 over every rival: player 2's row rises to the top of player 1's table,
  // player 1 stays last; player 2's own table has the same top row.
  CHudModel& m = switches(0);
  for (int row = 0; row < 6; ++row) m._freeStyleRankScores[row] = 1000 - row;
  CPauseObj::pauseSwitch = 1;
  started(20.0f);
  bike(1).bikeStats.stuntScore = 1506;
  run(1);
  CPauseObj::pauseSwitch = 0;
  hud(0).checkForPosChangeInStuntList(21.0f);
  EXPECT_EQ(m._freeStyleRankNames[0], names[1]);
  EXPECT_EQ(m._freeStyleRankScores[0], 1506);
  EXPECT_EQ(m._freeStylePlayerPos, 7);
  EXPECT_EQ(m._freeStyleRankNames[7], names[0]);
  // Player 1 then passes player 2: player 1's row moves up, player 2's down by one.
  bike(0).bikeStats.stuntScore = 2000;
  CPauseObj::pauseSwitch = 1;
  run(1);
  CPauseObj::pauseSwitch = 0;
  hud(0).checkForPosChangeInStuntList(22.0f);
  EXPECT_EQ(m._freeStylePlayerPos, 0);
  EXPECT_EQ(m._freeStyleRankNames[0], names[0]);
  EXPECT_EQ(m._freeStyleRankNames[1], names[1]);
  EXPECT_EQ(m._freeStyleRankScores[1], 1506);

  ASSERT_NE(race->gameEnd, nullptr);
  race->gameEnd->setGameEndInited(1);
  race->gameEndModel->endGameMode = 1;
  const Lines lines = printed([this] { run(1); });
  EXPECT_TRUE(has(lines, "uni18.fnt -120 -127 0 " + names[0]));
  EXPECT_TRUE(has(lines, "uni18.fnt 104 -127 0 2000"));
  EXPECT_TRUE(has(lines, "uni18.fnt -120 -107 0 " + names[1]));
  EXPECT_TRUE(has(lines, "uni18.fnt 104 -107 0 1506"));
}

TEST_F(Hud, TheFreestyleRaceEndShowsTheRankingTheHudKeeps) {
  gameOptions.rider[0] = 3;
  race1("f01.bin", TRACKTYPE_FREESTYLE);
  ASSERT_NE(race->gameEnd, nullptr);
  race->gameEnd->setGameEndInited(1);
  race->gameEndModel->endGameMode = 1;
  const Lines lines = printed([this] { run(1); });
  EXPECT_TRUE(has(lines, "uni25yel.fnt 0 -185 1 FREESTYLE"));
  const CHudModel& m = switches();
  for (int row = 0; row < 8; ++row) {
    const std::string y = " " + std::to_string(-127 + 20 * row) + " 0 ";
    EXPECT_TRUE(has(lines, "uni18.fnt -120" + y + m._freeStyleRankNames[row])) << row;
    EXPECT_TRUE(has(lines, "uni18.fnt 104" + y + std::to_string(m._freeStyleRankScores[row]))) << row;
  }
  EXPECT_TRUE(has(lines, "uni18.fnt -216 13 0 8th"));
  EXPECT_TRUE(has(lines, std::string("uni18.fnt -120 13 0 ") + qmRiderAttributes[3].name));
  EXPECT_TRUE(has(lines, "uni18.fnt 104 13 0 0"));
}

TEST_F(Hud, WithoutItsImagesFontsArrowOrRadarMapTheDisplayDrawsNothingAndSaysWhatIsMissing) {
  race1("i04.bin", TRACKTYPE_INDOOR);
  lines().clear();
  CHud bare(nullptr, race->trackList, race->hudId[0], -1, CQmGame::view[0]);
  EXPECT_EQ(printedWith("CHud: the world has no radar map; it is not drawn"), 1);
  EXPECT_EQ(printedWith("CHud: no arrow geometry"), 1);
  EXPECT_EQ(printedWith("no font uni18.fnt"), 1);
  EXPECT_EQ(printedWith("no image in sub-file 176"), 1);
  EXPECT_EQ(bare.hudData.arrow3dId, -1);
  bike().trackToHudWrongWay = 1;
  bike().bikeStats.holeShot = 1;
  const uint8_t* before = ovPrimBuild->ptr;
  const Lines texts = printed([&] {
    bare.update(CQmGame::view[0], 0.0f);
    bare.render(CQmGame::view[0]);
    bare.setHudArrowPos(qmVector3d(1.0f, 2.0f, 3.0f));
  });
  EXPECT_TRUE(texts.empty());
  EXPECT_EQ(ovPrimBuild->ptr, before);

  // The second player's display says nothing more: one line a race for each thing missing.
  lines().clear();
  const int32_t second = race->model->addObject(new CHudModel(1));
  CHud quiet(nullptr, race->trackList, second, -1, CQmGame::view[0]);
  EXPECT_TRUE(lines().empty());
}

}  // namespace
