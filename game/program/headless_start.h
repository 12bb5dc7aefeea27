// The console started headless on a data folder, as qmrace's start-up brings
// it up, for the programs and tests that build a race or a front end without
// qmrace's options: the disc, the sound drivers' servers, the boot, the race
// settings' defaults, the engine, the sample layer (120 samples, surround),
// the audio-memory module and the sound processor initialised.
//
// Not here: the picture's read-out (gsDisplaySetWatched), the console's lines
// (the device table's print hook), the master volumes and the common master
// file: each caller sets those as it needs them. Once a process: the boot and
// the engine start only once.
#pragma once

void startHeadlessConsole(const char* dataFolder);
