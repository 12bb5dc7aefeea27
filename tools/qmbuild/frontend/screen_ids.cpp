/*
 * Holds, for each listed screen, the node ids that belong to it, as data to be looked up by screen
 * number. Small helpers generate the regular runs of ids and join them with the irregular ones,
 * which are written out. The table is built once, on first use, and then shared by reference. An
 * id here stands for a node in the screen file, so renumbering nodes there means changing this
 * table too.
 */
#include "tools/qmbuild/frontend/screen_ids.h"

namespace fedata {

// idRange(1221, 4, 3) gives 1221, 1224, 1227 and 1230; a count of zero gives an empty list.
std::vector<int> idRange(int first, int count, int step) {
  std::vector<int> ids;
  for (int i = 0; i < count; ++i) ids.push_back(first + i * step);
  return ids;
}

namespace {

// Keeps the parts in the order given, without sorting or removing duplicates.
std::vector<int> join(std::initializer_list<std::vector<int>> parts) {
  std::vector<int> all;
  for (const std::vector<int>& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// Name, attribute panel and picture of ten bikes from `first` (4 ids a bike).
std::vector<int> bikeIds(int first) {
  // The result is grouped by kind, not by bike: from 71 it runs 71, 75 to 107, then 72 to 108,
  // then 73 to 109. The fourth id of each bike, such as 74, is left out.
  return join({idRange(first, 10, 4), idRange(first + 1, 10, 4), idRange(first + 2, 10, 4)});
}

std::vector<int> audioItems() {
  // The first five are written out because their spacing is uneven (25, then 26); the eleven that
  // follow run from 761 to 801 in steps of 4.
  std::vector<int> items = {647, 672, 698, 724, 750};
  for (int t = 0; t < 11; ++t) items.push_back(761 + 4 * t);
  items.push_back(807);
  return items;
}

std::vector<int> audioNamed() {
  std::vector<int> named = {649, 675, 701, 727, 753, 758, 755, 757};
  // Each block has eleven values two apart, so the one from 651 ends at 671, just before the item
  // 672.
  for (int first : {651, 677, 703, 729}) {
    const std::vector<int> values = idRange(first, 11, 2);
    named.insert(named.end(), values.begin(), values.end());
  }
  for (int t = 0; t < 11; ++t) {
    // These two fall between the items of audioItems: 762 and 763 lie between 761 and 765.
    named.push_back(762 + 4 * t);
    named.push_back(763 + 4 * t);
  }
  named.push_back(805);
  named.push_back(806);
  return named;
}

// Two blocks of eight groups with nine ids each, 144 in all. Groups start ten apart, so the tenth
// id is skipped: 822 to 830 is followed by 832.
std::vector<int> controlNamed() {
  std::vector<int> named;
  for (int base : {822, 906})
    for (int k = 0; k < 8; ++k)
      for (int j = 0; j < 9; ++j) named.push_back(base + 10 * k + j);  // the marker, then eight panel entries
  return named;
}

}  // namespace

const std::vector<ScreenIds>& screenIds() {
  // The first braced list holds the screen's items and the last its other named nodes. A screen
  // without ids still has a row, which tells it apart from a number that is not in the table. Ids
  // within a list are not sorted.
  static const std::vector<ScreenIds> table = {
      {1, "Credits", {}, false, {}},
      {2, "CareerStandings", {}, false, {42, 43, 44, 45}},
      {3, "CareerBikeChoice", {}, false, bikeIds(71)},
      {4, "CareerRiderView", {113, 129, 143, 157}, true,
       join({idRange(119, 5, 2), idRange(133, 5, 2), idRange(147, 5, 2), idRange(161, 5, 2), idRange(175, 13, 2),
             idRange(201, 10, 2)})},
      {5, "CareerPreRace", {238, 240, 250, 242, 244, 246, 248, 252, 253}, true, {}},
      {6, "CareerSeriesChoice", {}, false,
       {263, 264, 265, 272, 273, 274, 281, 282, 283, 290, 291, 292, 266, 267, 268, 275, 276, 277, 284, 285, 286, 294,
        293, 295, 297, 298}},
      {7, "CareerRiderChoice", {}, false, join({idRange(336, 10, 3), idRange(334, 10, 3)})},
      {8, "CareerFileInput", {}, false, {371}},  // the keys are held to the button rules through their links
      {9, "CareerFileChoice2", {410, 411, 412, 413, 414}, false, {}},
      {10, "CareerFileChoice", {400, 401, 402, 403, 404}, false, {}},
      {11, "TrophyCase", {459}, false,
       {518, 523, 528, 516, 521, 526, 517, 522, 527, 519, 524, 529, 537, 538}},
      {17, "Audio", audioItems(), false, audioNamed()},
      {18, "Control", {}, false, controlNamed()},
      {19, "Options", {987, 990, 993, 996, 999}, false, {989, 992, 995, 998, 1001}},
      {20, "Loading", {}, false, {}},
      {21, "P2BikeChoice", {}, false, bikeIds(1007)},
      {22, "RiderP2", {}, false, join({idRange(1059, 10, 3), idRange(1060, 10, 3)})},
      {23, "P1BikeChoice", {}, false, bikeIds(1105)},
      {24, "RiderP1", {}, false, join({idRange(1147, 10, 3), idRange(1148, 10, 3)})},
      {25, "Practice", {}, false, join({idRange(1182, 10, 3), idRange(1183, 10, 3)})},
      {26, "Free", {1219, 1234}, false,
       join({{1233, 1248}, idRange(1221, 4, 3), idRange(1222, 4, 3), idRange(1238, 5, 2)})},
      {27, "Baja", {1257, 1274, 1287, 1294}, false,
       join({{1273, 1286, 1293, 1300}, idRange(1259, 5, 3), idRange(1260, 5, 3), idRange(1276, 5, 2), {1289, 1291},
             {1296, 1298}})},
      {28, "Outdoor", {1310, 1337, 1350, 1357}, false,
       join({{1312, 1349, 1356, 1363}, idRange(1314, 8, 3), idRange(1315, 8, 3), idRange(1339, 5, 2), {1352, 1354},
             {1359, 1361}})},
      {29, "Indoor", {1380, 1408, 1421, 1428}, false,
       join({{1435, 1419, 1426, 1433}, idRange(1382, 8, 3), idRange(1383, 8, 3), idRange(1410, 5, 2), {1423, 1425},
             {1430, 1432}})},
      {30, "ModeSelect", {1438, 1441, 1444, 1447, 1450}, false, {1440, 1443, 1446, 1449, 1452}},
      {31, "Difficulty", {1455, 1458, 1461}, false, {1457, 1460, 1463}},
      {32, "Mainmenu", {1470, 1473, 1476, 1479, 1482}, false, {1472, 1475, 1478, 1481, 1484}},
      {33, "StartScreen", {}, false, {}},
      {34, "NoMC", {}, false, {}},
  };
  return table;
}

// Null for a number without a row, such as 0 or 12 to 16, so the result must be tested before use.
// The pointer leads into the static table, which stays in place until the program ends, and is not
// to be freed.
const ScreenIds* screenIdsOf(int screen) {
  for (const ScreenIds& s : screenIds())
    if (s.screen == screen) return &s;
  return nullptr;
}

}  // namespace fedata
