// Checks the model builders run on every rider and bike mesh before it is
// written, and the figures the budget notes quote: each vertex's bones lie
// in the skeleton and its two weights sum to one (the second slot's weight
// within 0-1), s and t within the sheet, normals of unit length on lit
// meshes; a closed mesh's directed edges pair up (each edge a -> b of a
// triangle met by one b -> a, vertices matched by position), which also
// says the triangles are wound one way. Strips are read as the renderer
// reads them: triangle k is (k, k+1, k+2), its first two swapped when k is
// odd; triangles with a repeated position are skipped.
#pragma once

#include <cstdint>
#include <string>

#include "tools/qmbuild/geo_writer.h"

namespace qmbuild {

// False and the first fault for a vertex the skinned renderer cannot draw as meant.
bool checkSkinnedMesh(const GeoMesh& mesh, std::string* error);
// False and the first unpaired edge when the mesh is not closed.
bool checkClosedMesh(const GeoMesh& mesh, std::string* error);
// The triangles the mesh draws (degenerate ones not counted).
uint32_t meshTriangles(const GeoMesh& mesh);

}  // namespace qmbuild
