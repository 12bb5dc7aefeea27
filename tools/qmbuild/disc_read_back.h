// The written data folder read back as the game's disc, for the checks that
// load what qmbuild wrote through the game's own readers.
//
// While a DiscReadBack lives, the disc stand-in serves the folder, the
// engine's disc device is started on it, and the console printer drops the
// disc device's cache chatter (and, when asked, the file manager's load
// lines): they are no news to whoever runs the builder, while a refusal is
// passed on. The printer is put back when it goes. One at a time.
#pragma once

#include <string>

class DiscReadBack {
 public:
  enum class Quiet { kDisc, kDiscAndLoader };
  DiscReadBack(const std::string& root, Quiet quiet);
  ~DiscReadBack();
  DiscReadBack(const DiscReadBack&) = delete;
  DiscReadBack& operator=(const DiscReadBack&) = delete;
};
