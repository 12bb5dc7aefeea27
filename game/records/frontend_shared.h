// What the front end and the race share besides the options record: the two
// menu fonts (loaded once for the run, before the main loop), the career flag
// and the loading bar the front end leaves on screen for the race to step and
// destroy. Kept with the records so that the race, the demo loop and the
// front end all reach them without linking each other.
#pragma once

struct _font;
struct _progressBar;

extern _font* f_fe;   // "frontend\uni18.fnt": the menus' normal font, also the demo loop's captions
extern _font* fh_fe;  // "frontend\highligh.fnt": the highlight font (credits headings)
extern bool inCareer;  // a career race is being set up or run
extern _progressBar* progressbar;  // the loading bar; null when none is up
