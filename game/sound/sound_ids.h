// CQMSoundIDs: the game's table of named sound ids.
//
// loadSounds loads the 90 game sounds of "AUDIO\qm02Audi.bin" (sub-files
// 0-55 into sound RAM, 56-83 into I/O-processor blocks, 84-89 as heap copies)
// in a fixed order: per engine class idle, rev, accel (1, 2, 1s, 2s), decel,
// sust; then grunts, landing, collide, riderfall, checkpoint, holeshot,
// brake, powerslide, bonus, nitro, count, go, getNitro, tbonus, trophy,
// pause, move, select; ids are given in that order. loadIndoorSounds loads
// the 22 of "AUDIO\indoor.bin" as heap copies: cheers 1-7 left, 1-7 right,
// then announcers 1-8. loadWorldSounds fills the 30 track slots from every
// sub-file of a track's bank but the last (I/O-processor blocks), stopping at
// slot 29 and before the engine's sample table is full. Every id is -1 until
// loaded; a missing master leaves them -1 (one line). The memory manager
// argument is not used.
#pragma once

class CAudioMemoryManager;

class CQMSoundIDs {
 public:
  static void loadSounds(void* master, CAudioMemoryManager& amm);
  static void loadIndoorSounds(void* master, CAudioMemoryManager& amm);
  static void loadWorldSounds(void* master, CAudioMemoryManager& amm);
  static void clearWorldSounds();
  // The sound id in a track slot; -1 outside 0..29 or when empty.
  static int getGlobalIdFromWorldId(int slot);
  // Every id -1 again (the stores were emptied).
  static void forgetAll();

  static constexpr int kWorldSlots = 30;
  static inline int worldToGlobal[kWorldSlots] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                                  -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  static inline int idle125_1Id = -1;
  static inline int idle125_2Id = -1;
  static inline int rev125_1Id = -1;
  static inline int rev125_2Id = -1;
  static inline int accel125_1Id = -1;
  static inline int accel125_2Id = -1;
  static inline int accel125_1sId = -1;
  static inline int accel125_2sId = -1;
  static inline int decel125_1Id = -1;
  static inline int decel125_2Id = -1;
  static inline int decel125_3Id = -1;
  static inline int decel125_4Id = -1;
  static inline int sust125_1Id = -1;
  static inline int sust125_2Id = -1;
  static inline int sust125_3Id = -1;
  static inline int sust125_4Id = -1;
  static inline int sust125_5Id = -1;
  static inline int sust125_6Id = -1;
  static inline int sust125_7Id = -1;
  static inline int idle250_1Id = -1;
  static inline int idle250_2Id = -1;
  static inline int rev250_1Id = -1;
  static inline int rev250_2Id = -1;
  static inline int accel250_1Id = -1;
  static inline int accel250_2Id = -1;
  static inline int accel250_1sId = -1;
  static inline int accel250_2sId = -1;
  static inline int decel250_1Id = -1;
  static inline int decel250_2Id = -1;
  static inline int decel250_3Id = -1;
  static inline int decel250_4Id = -1;
  static inline int sust250_1Id = -1;
  static inline int sust250_2Id = -1;
  static inline int sust250_3Id = -1;
  static inline int sust250_4Id = -1;
  static inline int sust250_5Id = -1;
  static inline int idle400_1Id = -1;
  static inline int idle400_2Id = -1;
  static inline int rev400_1Id = -1;
  static inline int rev400_2Id = -1;
  static inline int accel400_1Id = -1;
  static inline int accel400_2Id = -1;
  static inline int accel400_1sId = -1;
  static inline int accel400_2sId = -1;
  static inline int decel400_1Id = -1;
  static inline int decel400_2Id = -1;
  static inline int decel400_3Id = -1;
  static inline int decel400_4Id = -1;
  static inline int sust400_1Id = -1;
  static inline int sust400_2Id = -1;
  static inline int sust400_3Id = -1;
  static inline int sust400_4Id = -1;
  static inline int sust400_5Id = -1;
  static inline int sust400_6Id = -1;
  static inline int sust400_7Id = -1;
  static inline int sust400_8Id = -1;
  static inline int grunt_1Id = -1;
  static inline int grunt_2Id = -1;
  static inline int grunt_3Id = -1;
  static inline int grunt_4Id = -1;
  static inline int grunt_5Id = -1;
  static inline int grunt_6Id = -1;
  static inline int grunt_7Id = -1;
  static inline int grunt_8Id = -1;
  static inline int landingId = -1;
  static inline int collideId = -1;
  static inline int riderfallId = -1;
  static inline int checkpointLId = -1;
  static inline int checkpointRId = -1;
  static inline int holeshotLId = -1;
  static inline int holeshotRId = -1;
  static inline int brakeId = -1;
  static inline int powerslideId = -1;
  static inline int bonusId = -1;
  static inline int nitroId = -1;
  static inline int countLId = -1;
  static inline int countRId = -1;
  static inline int goLId = -1;
  static inline int goRId = -1;
  static inline int getNitroId = -1;
  static inline int tbonusLId = -1;
  static inline int tbonusRId = -1;
  static inline int trophyLId = -1;
  static inline int trophyRId = -1;
  static inline int pauseLId = -1;
  static inline int pauseRId = -1;
  static inline int moveLId = -1;
  static inline int moveRId = -1;
  static inline int selectLId = -1;
  static inline int selectRId = -1;
  static inline int sust250_6Id = -1;
  static inline int sust250_7Id = -1;
  static inline int cheer_1LId = -1;
  static inline int cheer_2LId = -1;
  static inline int cheer_3LId = -1;
  static inline int cheer_4LId = -1;
  static inline int cheer_5LId = -1;
  static inline int cheer_6LId = -1;
  static inline int cheer_7LId = -1;
  static inline int cheer_1RId = -1;
  static inline int cheer_2RId = -1;
  static inline int cheer_3RId = -1;
  static inline int cheer_4RId = -1;
  static inline int cheer_5RId = -1;
  static inline int cheer_6RId = -1;
  static inline int cheer_7RId = -1;
  static inline int announcer_1Id = -1;
  static inline int announcer_2Id = -1;
  static inline int announcer_3Id = -1;
  static inline int announcer_4Id = -1;
  static inline int announcer_5Id = -1;
  static inline int announcer_6Id = -1;
  static inline int announcer_7Id = -1;
  static inline int announcer_8Id = -1;
};
