// The vertex queue and the scan conversion of points, lines, triangles and sprites.
//
// A vertex enters the queue when XYZ2/XYZF2/XYZ3/XYZF3 is written, taking
// the current RGBAQ, ST, UV and fog value; PRIM empties the queue. Once the
// primitive type has its vertices (point 1, line 2, strip and fan 3 with the
// queue then sliding, sprite 2) the primitive is drawn, unless the kicking
// vertex came through XYZ3/XYZF3 (or a packed XYZ with ADC set).
//
// Coverage: window position = (XY - XYOFFSET) / 16; a pixel is covered when
// its centre (x + 1/2, y + 1/2) lies inside the primitive, with the top-left
// rule on shared edges, computed with 64-bit integer edge functions on the
// 12.4 input, so neighbouring triangles never cover a pixel twice. Sprites
// cover the centres in [x0, x1) x [y0, y1). Lines cover, along their major
// axis, the pixels whose centre lies in [start, end), one per column (or
// row). Everything is cut to the scissor rectangle first. Colour, depth, fog
// and UV are interpolated exactly (the floor of the exact value at the pixel
// centre); STQ is interpolated linearly and divided per pixel. Flat shading
// and sprites take the colour of the last vertex; sprites take its depth.
#pragma once

#include <cstdint>

// XYZ2, XYZF2, XYZ3 or XYZF3 was written.
void gsVertexKick(uint32_t address);
// One PACKED loop of ST, RGBAQ and XYZ2 (its 48 bytes, as the vector-unit
// programs send each vertex): the registers take what the three writes give
// them and the vertex enters the queue, built from the loop's words.
void gsVertexKickLoop(const uint8_t* loop);
// `count` such loops one after another: the same as a gsVertexKickLoop for
// each, the registers written once, as the last loops leave them.
void gsVertexKickLoops(const uint8_t* loops, uint64_t count);
// PRIM was written: the queue starts empty.
void gsVertexQueueRestart();
// Triangles through the reference path: each row walked from the bounding
// box's edge, each pixel through the general pipeline. Off by default, when
// rows go span by span through one loop chosen for the draw context; both
// write the same bytes and count the same pixels. For observers of single
// pixels and as the tests' reference. Kept by gsRasteriserReset.
void gsRasteriserSetExact(bool exact);
void gsRasteriserReset();
// How many times the drawing context was built (it is rebuilt only when a
// register it reads took a new value or the primitive changed).
uint64_t gsRasteriserContextBuilds();
// Triangles dropped at their kick because their box of pixel centres missed
// the scissor (nothing of them looked up or set up), since start.
uint64_t gsRasteriserTrianglesOutside();
// Triangles dropped at their kick, their box inside the scissor, because
// they cover no pixel centre of it: no area, or a small box none of whose
// centres lies inside their edges (never on the reference path), since start.
uint64_t gsRasteriserTrianglesUncovered();
