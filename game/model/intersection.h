// CIntersection: the race's shared ray-test solver (the wheel rays and the
// track objects' casts go through `m_raycaster`); its body list starts empty.
// Created by the first user, deleted by the race.
#pragma once

#include "physics/collide/queries/intersection_solver.h"

class CIntersection {
 public:
  CIntersection() = default;
  ~CIntersection();
  CIntersection(const CIntersection&) = delete;
  CIntersection& operator=(const CIntersection&) = delete;

  static CIntersection* getIntersectionPtr();
  static CIntersection* intersectionPtr;

  Phys::IntersectionSolver m_raycaster;
};
