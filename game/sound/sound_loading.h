// The race's sound loading and unloading, as functions the race object calls
// while it builds and tears down its sound system.
//
// Building (in this order, `restart` kept from the race's restart flag):
//   soundStartMemoryManager  sceSifInitIopHeap; a new CPS2AudioMemoryManager,
//                            or on a restart the kept one
//                            ("RESTART: pAmm not newed! \n"). The race builds
//                            its sound view on it next.
//   soundLoadGameSounds      "AUDIO\qm02Audi.bin": the default envelope map and
//                            the 90 game sounds, then the image is freed (the
//                            data lives in sound, I/O-processor and heap copies);
//                            returns the race's mixer CMixer(8, 7), which the
//                            race adds to its sound view and later deletes.
//   soundLoadTrackSounds     the track's bank "WORLD\SNDS\snd_<world file>", or
//                            "AUDIO\defobsnd.bin" when it is missing, into the
//                            track slots; on indoor tracks "AUDIO\indoor.bin".
//                            Prints "DInit Sound\n".
// Tearing down:
//   soundFreeMemoryManager   unless restarting: the manager deleted and the
//                            track slots emptied (the race frees its own mixers
//                            and sound view around it).
//   soundFreeStores          unless restarting: every stored sound and envelope
//                            map deleted and both stores emptied; all ids -1.
// A restart keeps the manager, the sounds and the maps.
#pragma once

class CFileManager;
class CMixer;
class CAudioMemoryManager;
class CPS2AudioMemoryManager;

CPS2AudioMemoryManager* soundStartMemoryManager(bool restart, CPS2AudioMemoryManager* kept);
CMixer* soundLoadGameSounds(CFileManager& files, CAudioMemoryManager& amm, bool restart);
void soundLoadTrackSounds(CFileManager& files, CAudioMemoryManager& amm, const char* worldFile, bool indoor,
                          bool restart);
void soundFreeMemoryManager(bool restart, CPS2AudioMemoryManager*& amm);
void soundFreeStores(bool restart);
