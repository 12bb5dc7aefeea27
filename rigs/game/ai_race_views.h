// AiRaceViews: an AiRaceRig's racers with their bike and rider views, built
// over the common master's models and motions as the racer construction
// builds them (each rider given the stunt motions, the rider view blending
// and bound to its bike view), and updated once a picture, after the model,
// as a player's 3D view updates every object in it. Nothing is drawn.
//
// The views are what turn a computer rider's stunt decision into a stunt the
// game scores: the rider view plays the asked stunt, records it in the
// racer's statistics, marks it landed once it is past its middle on the
// ground, and crashes a stunt still playing at touchdown; the statistics
// score a jump's stunts when the bike lands it (CStats::jumpLandSuccessful),
// into numStuntsPerformed and stuntScore. Without the views a rig race
// scores no stunt at all.
//
// The master and the engine heap the views' skeletons come from must be
// built before any heap guard: call AiRaceViews::prepare() first.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "game/bike/rider_model.h"
#include "game/model/file_manager.h"
#include "game/model/geometry.h"
#include "game/model/model_object.h"
#include "game/model/resource_storage.h"
#include "game/records/stunt_motions.h"
#include "game/render/racer_views.h"
#include "game/render/rider_states.h"
#include "game/render/rider_view.h"
#include "rigs/game/ai_race_rig.h"
#include "tools/qmbuild/common_master.h"

namespace ai_test {

class AiRaceViews {
 public:
  // The common master file, built once, in words so that its sub-files are aligned.
  static const std::vector<uint64_t>& commonMaster() {
    static const std::vector<uint64_t> words = [] {
      std::vector<uint8_t> bytes;
      std::string error;
      EXPECT_TRUE(commonMasterBytes(bytes, &error)) << error;
      std::vector<uint64_t> w((bytes.size() + 7) / 8, 0);
      if (!bytes.empty()) std::memcpy(w.data(), bytes.data(), bytes.size());
      return w;
    }();
    return words;
  }
  // The master and the file manager (whose heap the views draw on), before any heap guard.
  static void prepare() {
    commonMaster();
    CFileManager::getFileManager();
  }

  explicit AiRaceViews(AiRaceRig& race) : race_(race) {
    savedGeometry_ = geometryResource;
    geometryResource = &geometry_;
    void* master = const_cast<uint64_t*>(commonMaster().data());
    CFileManager* fm = CFileManager::getFileManager();
    auto levels = [&](std::initializer_list<unsigned> indices) {
      auto* d = new CObjectDescription();
      for (unsigned k : indices) {
        d->geometryIdList.push_back(geometry_.add(new CGeometry(fm->loadSubFile(master, k))));
        ++d->numUniqueGeometry;
      }
      return descriptionResource->add(d);
    };
    // The bike's and the rider's three levels of detail, as the common master holds them.
    const int32_t bikeDescription = levels({77, 76, 75}), riderDescription = levels({81, 80, 79});
    for (size_t i = 0; i < race_.rig.bikes.size(); ++i) {
      PhysBike* bike = race_.rig.bikes[i];
      giveStuntMotions(bike->riderAttributes);
      bikeViews.push_back(
          std::make_unique<CPhysicsDebugView>(race_.rig.ids[i], bikeDescription, int(i), 2, 0, master));
      riderViews.push_back(
          std::make_unique<CRiderView>(objectIdOf(bike->rider), riderDescription, int(i), 1, 0, master));
      riderViews.back()->SetBlendMotion(1, 0, 0);
      riderViews.back()->SetBikeView(bikeViews.back().get());
    }
  }
  ~AiRaceViews() {
    riderViews.clear();
    bikeViews.clear();
    for (CGeometry* g : geometry_.data) delete g;
    geometryResource = savedGeometry_;
  }
  AiRaceViews(const AiRaceViews&) = delete;
  AiRaceViews& operator=(const AiRaceViews&) = delete;

  // One picture's view update, after the picture's model steps.
  void update() {
    for (size_t i = 0; i < riderViews.size(); ++i) {
      bikeViews[i]->update(nullptr, 0.0f);
      riderViews[i]->update(nullptr, 0.0f);
    }
  }

  std::vector<std::unique_ptr<CPhysicsDebugView>> bikeViews;
  std::vector<std::unique_ptr<CRiderView>> riderViews;

 private:
  int32_t objectIdOf(const CModelObject* o) const {
    const auto& objects = race_.rig.world.model->objects;
    for (size_t i = 0; i < objects.size(); ++i)
      if (objects[i] == o) return int32_t(i);
    return -1;
  }

  AiRaceRig& race_;
  CResourceStorage<CGeometry> geometry_;
  CResourceStorage<CGeometry>* savedGeometry_ = nullptr;
};

}  // namespace ai_test
