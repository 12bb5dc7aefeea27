// The collision block writer (game/model/collision_block_layout.h) and the
// convex meshes qmbuild builds: boxes and prisms, closed, counter-clockwise
// seen from outside. Units are the physics engine's (m).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "game/model/object_info.h"

struct CollisionMesh {
  std::vector<std::array<float, 3>> vertices;
  std::vector<std::array<uint16_t, 3>> triangles;
};

// False and a reason (no bytes) for a triangle naming a missing vertex or more than 65,536 vertices.
bool collisionWriteBlock(const std::vector<CollisionMesh>& meshes, std::vector<uint8_t>& out, std::string* error);

// A box of the given full sizes, centred on `centre`: 8 vertices, 12 triangles.
CollisionMesh collisionBoxMesh(float sizeX, float sizeY, float sizeZ, std::array<float, 3> centre = {0, 0, 0});
// A prism of `sides` sides around the x axis (a wheel): radius and full width along x.
CollisionMesh collisionPrismMesh(int sides, float radius, float width);
