// The track table makes an entry only when a run first asks for it (with
// the entries of its kind before it): a track asked for on its own, with no
// other made, must be the one the whole table makes, byte for byte. The
// reference is the build's data folder, which qmbuild --out writes from the
// whole table; this program asks for nothing else first.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/qmbuild/data_folder.h"
#include "tools/qmbuild/tracks/track_kinds.h"
#include "tools/qmbuild/tracks/world_writer.h"

namespace {

using namespace tracks;

std::vector<uint8_t> builtWorld(const std::string& code) {
  std::ifstream in(DataFolder::hostPath(QM_DATA_DIR, worldFileName(code)), std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A late grown stadium and park, whose plans are chosen unlike the earlier
// ones' of their kind, and a grown outdoor track, whose marks lay plans of
// their own.
TEST(TrackTable, ATrackMadeAloneIsTheWholeTablesTrack) {
  for (const char* code : {"i07", "f03", "o04"}) {
    SCOPED_TRACE(code);
    const std::vector<uint8_t> built = builtWorld(code);
    ASSERT_FALSE(built.empty()) << "no " << worldFileName(code) << " in " << QM_DATA_DIR;
    const TrackKind* kind = trackKindOf(code);
    ASSERT_NE(kind, nullptr);
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(trackWorldBytes(*kind, bytes, &error)) << error;
    EXPECT_TRUE(bytes == built) << "the world differs from the data folder's (" << bytes.size() << " bytes against "
                                << built.size() << ")";
  }
}

}  // namespace
