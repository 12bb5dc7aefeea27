/*
 * Counts the living sound views to decide when their shared recycle bin is made and destroyed, and
 * matches readers to mixers by sound type.
 */
#include "game/sound/sound_view.h"

#include "game/sound/mixer.h"
#include "game/sound/sound_reader.h"

CRecycleBin<CSoundView>* CSoundView::recycleBin = nullptr;
int CSoundView::liveViews = 0;

CSoundView::CSoundView(CAudioMemoryManager* amm) : amm(amm) {
  _cameraID = -1;
  deleteObjectFlag = 0;
  if (recycleBin == nullptr) recycleBin = new CRecycleBin<CSoundView>();
  ++liveViews;
}

CSoundView::~CSoundView() {
  // The bin is shared while any sound view lives; the last view takes it (and the objects) along.
  if (--liveViews == 0) {
    // The static pointer is cleared before the delete, so code run by the bin's destruction finds
    // no half-destroyed bin, and a later view makes a fresh one.
    CRecycleBin<CSoundView>* bin = recycleBin;
    recycleBin = nullptr;
    delete bin;
  }
}

int CSoundView::allocateChannel(CSoundReader* reader, const CSoundParams& params) {
  if (reader == nullptr) return -1;
  const uint32_t type = reader->flags & 0xF;
  for (CMixer* m : mixers) {
    if (m == nullptr || m->soundType != type) continue;
    const int channel = m->allocateChannel(reader);
    if (channel < 0) return -1;
    // The parameters are written only once a channel is granted; a refusal leaves the records
    // alone.
    m->getChannelParams(channel) = params;
    return channel;
  }
  return -1;
}
