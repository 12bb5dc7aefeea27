// qmrace's --tag-map FILE, a test aid: draw tags on for the whole run
// (engine/frame/draw_tag.h), and at the end the writer map of the last
// picture written to FILE: which view object (draw tag) and which VU1
// program last wrote colour to each pixel. The layout is in docs/formats.md.
#pragma once

extern const char kTagMapOptionUsage[];

// 1 when argv[*i] is --tag-map (its file name consumed), 0 when it is another option, -1 without a file name.
int tagMapOptionParse(int argc, char** argv, int* i);
// Refuses a file that cannot be written (a line on stderr); true without the option.
bool tagMapOptionCheck();
// After the engine has started: turns the draw tags on when asked for.
void tagMapOptionStartEngine();
// Writes the map; false (and a line) when it cannot. True without the option.
bool tagMapOptionFinish();
