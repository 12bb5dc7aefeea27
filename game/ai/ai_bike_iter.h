// CAIBikeIter: the race's one list of bikes, from which each decision takes
// its snapshot of the rivals. The race fills it while it builds the racers
// and destroys it at the end; the cursor is shared by every user, who starts
// it with getFirstBike (or a first getNextBike) before walking.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class PhysBike;

class CAIBikeIter {
 public:
  static CAIBikeIter* getInstance();  // created empty on first use
  static void destroy();              // deletes the instance; harmless when there is none
  virtual ~CAIBikeIter();

  void addBike(PhysBike* bike) { bikeVector.push_back(bike); }
  PhysBike* getFirstBike();
  PhysBike* getNextBike();  // null at the end

  std::vector<PhysBike*> bikeVector;  // not owned
  size_t myIter = 0;
  uint8_t iterGood = 0;

 private:
  static CAIBikeIter* instance;
};
