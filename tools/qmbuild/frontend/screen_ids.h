// The node ids the front end's screen procedures look up, per screen: what
// "frontend\FE_game.exp" must hold and what its content check holds it to.
//
// `items` are the controls a handler puts in the screen's focus field or
// reaches by the library's focus links, in item order: each is a button
// (type 9, linkable) whose first child is its label text, and neighbours are
// linked up/down in that order (the last back to the first only when the
// handler's index wraps). `named` are every other node the handlers find by
// id. Ids the handlers never name (titles, backgrounds, labels) are -1.
#pragma once

#include <string>
#include <vector>

namespace fedata {

constexpr int kScreenCount = 35;  // ids 0-34; 0 and 12-16 are bare

struct ScreenIds {
  int screen;
  const char* name;
  std::vector<int> items;
  bool wraps = false;
  std::vector<int> named;
};

// Every screen the front end links, in id order.
const std::vector<ScreenIds>& screenIds();
// The entry of `screen`, or null for a bare id.
const ScreenIds* screenIdsOf(int screen);

// Ids a start, a count and a step make (helper for the tables).
std::vector<int> idRange(int first, int count, int step);

}  // namespace fedata
