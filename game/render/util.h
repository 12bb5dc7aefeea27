// Helpers the race hands to the object model: the first player's camera
// update while the race is paused.
#pragma once

class CUtil {
 public:
  static void UpdateCamera(float time);
};
