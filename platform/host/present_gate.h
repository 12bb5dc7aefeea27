// Which blanks hand the window a picture. The display shows a picture for as
// many blanks as the game takes to draw the next one (two or three in a race);
// the window needs it once, when it is new: handing it over again would only
// repeat the upload, the scaling and the swap. The caller numbers the pictures
// (any counter that moves when the display puts a new one) and asks at each
// blank. Not thread-safe; one gate per window.
#pragma once

#include <cstdint>

class PresentGate {
 public:
  // True when `picture` differs from the one handed over last, or nothing was yet.
  bool due(uint64_t picture) {
    if (shownAny_ && picture == shown_) return false;
    shownAny_ = true;
    shown_ = picture;
    return true;
  }
  // The next window starts with nothing shown.
  void reset() { shownAny_ = false; }

 private:
  uint64_t shown_ = 0;
  bool shownAny_ = false;
};
