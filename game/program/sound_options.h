// qmrace's sound: the --wav FILE option and the sound start-up.
//
// soundOptionsStart, before the boot, installs the start functions of the
// sound driver's and the audio-memory module's servers on the I/O processor
// and, with --wav, opens the file and hands it to the sound processor's mix
// clock, so every vertical blank of the run (800 frames of 48 kHz stereo
// each) is recorded from the first on. soundStartUp, after
// the engine, starts the sample layer as the program's start-up does (120
// samples, surround) and prepares the sound processor as the front end does
// (initialise, full master volumes). soundOptionsFinish, after the last
// frame, mixes up to the run's last vertical blank and closes the file.
#pragma once

struct SoundOptions {
  const char* wavPath = nullptr;
};

extern const char kSoundOptionsUsage[];

// 1 when argv[*i] is one of the options (its value consumed, *i advanced),
// 0 when it is not, -1 when its value is missing (message on stderr).
int soundOptionsParse(int argc, char** argv, int* i, SoundOptions* options);
// False (message on stderr) when the WAV file cannot be created.
bool soundOptionsStart(const SoundOptions& options);
// False when the sound processor refused a step of its preparation (the program then ends with -1).
bool soundStartUp();
// False (message on stderr) when the WAV file could not be written whole.
bool soundOptionsFinish(const SoundOptions& options);
