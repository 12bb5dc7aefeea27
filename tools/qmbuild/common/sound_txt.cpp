#include "tools/qmbuild/common/sound_txt.h"

#include <cstring>

namespace qmbuild {

// The line and a newline; the reader takes up to 256 bytes.
std::vector<uint8_t> soundTxtBytes() {
  std::vector<uint8_t> bytes(kSoundTxtText, kSoundTxtText + std::strlen(kSoundTxtText));
  bytes.push_back('\n');
  return bytes;
}

bool writeSoundTxt(DataFolder& folder) { return folder.addFile(kSoundTxtName, soundTxtBytes()); }

}  // namespace qmbuild
