/*
 * Adds the boot's system files to the data folder, each as one line of text made from its name and
 * a description.
 */
#include "tools/qmbuild/system_files.h"

#include <string>

#include "engine/files/boot.h"

namespace {

bool writeLine(DataFolder& folder, const std::string& name, const std::string& what) {
  const std::string line = name + ": " + what + "\n";
  return folder.addFile("SYSTEM\\" + name, std::vector<uint8_t>(line.begin(), line.end()));
}

}  // namespace

bool writeSystemFiles(DataFolder& folder) {
  bool ok = writeLine(folder, "IOPRP22.IMG", "the I/O processor's replacement module image");
  // Once a write has failed, the && skips the remaining ones and the result stays false.
  for (const char* module : kBootModules) ok = ok && writeLine(folder, module, "I/O processor driver module");
  ok = ok && writeLine(folder, "VDRN_AMM.IRX", "I/O processor audio-memory module");
  return ok;
}
