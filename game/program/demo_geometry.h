// qmrace --demo-geometry: a debugging picture of the 3D geometry pipeline.
//
// A lit cube ("DEBUG\CUBE.GEO") turning about its vertical axis in front of a
// 5 x 5 grid of white tiles ("DEBUG\GRID.GEO") drawn as instances, each
// instance tinted its own colour. Both blocks come from the disc, are checked
// with geoValidate and fixed up before the first frame.
#pragma once

extern const char kDemoGeometryUsage[];

// Loads the two blocks and sets the lights. False (a line on stderr) when a
// block is missing or damaged.
bool demoGeometryStart();
// Draws frame `frame` of the demo; call between ovEngineBeginFrame and ovEngineEndFrame.
void demoGeometryFrame(int frame);
// Frees the blocks.
void demoGeometryStop();
