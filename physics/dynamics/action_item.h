// Phys::ActionItem: one entry of an entity collection's action list, the
// action (not owned) and its priority. Lower priorities run first.
#pragma once

#include <cstdint>

namespace Phys {

class Action;

struct ActionItem {
  Action* m_action;
  int32_t m_priority;

  int32_t getPriority() const { return m_priority; }
  bool operator<(const ActionItem& other) const { return m_priority < other.m_priority; }
};

}  // namespace Phys
