// qmrace stopped by a signal during a headless run, as a user's Ctrl+C or a
// service manager's SIGTERM stops it. The signal is sent once the program has
// printed its memory line (the engine is up and the frames are about to run),
// never after a guessed delay. The run must end at a picture boundary with the
// shell's status for the signal and every file it was writing whole: the WAV
// header's sizes match its data, the screenshot reads back, the pad recording
// loads as a pad script.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/gs/png_file.h"
#include "platform/pad/pad_script.h"

#ifndef QMRACE
#error "QMRACE names the qmrace program"
#endif

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Finished {
  int status = -1;  // exit status, or -1 when it did not exit
  bool sawMemoryLine = false;
  std::string out;
};

// Starts qmrace with `args`, sends `signal` once stdout shows the memory line,
// and collects the rest of its output until it ends.
Finished runAndSignal(const std::vector<std::string>& args, int signal) {
  Finished run;
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return run;
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_adddup2(&files, pipeEnds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&files, pipeEnds[0]);
  posix_spawn_file_actions_addclose(&files, pipeEnds[1]);
  // The child starts with the signals' default actions, whatever ctest left.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGTERM);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

  std::vector<char*> argv{const_cast<char*>(QMRACE)};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, QMRACE, &files, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&files);
  posix_spawnattr_destroy(&attributes);
  close(pipeEnds[1]);
  if (spawned != 0) {
    close(pipeEnds[0]);
    return run;
  }
  char buffer[4096];
  for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) != 0;) {
    if (n < 0) continue;  // interrupted: read again
    run.out.append(buffer, static_cast<size_t>(n));
    if (!run.sawMemoryLine && run.out.find("Used Mem=") != std::string::npos &&
        run.out.find('\n', run.out.find("Used Mem=")) != std::string::npos) {
      run.sawMemoryLine = true;
      kill(pid, signal);
    }
  }
  close(pipeEnds[0]);
  // No memory line: the run ended by itself; nothing was sent.
  int waited = 0;
  if (waitpid(pid, &waited, 0) == pid && WIFEXITED(waited)) run.status = WEXITSTATUS(waited);
  return run;
}

std::vector<uint8_t> readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (uint32_t{b[at + 3]} << 24);
}

TEST(QmraceStopSignal, EndsAtAPictureWithItsStatusAndEveryFileWhole) {
  const struct {
    int signal;
    int status;
  } cases[] = {{SIGTERM, 143}, {SIGINT, 130}};
  for (const auto& c : cases) {
    SCOPED_TRACE(strsignal(c.signal));
    const fs::path dir = fs::path(WORKDIR) / std::to_string(c.signal);
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path wav = dir / "run.wav", shot = dir / "run.png", pads = dir / "pads.txt";
    // Far more pictures than the run lives through: only the signal ends it.
    const Finished run = runAndSignal({"--headless", "--world", "i04.bin", "--frames", "100000000", "--wav", wav.string(),
                                       "--screenshot",
                                       shot.string(), "--record-pads", pads.string()},
                                      c.signal);
    ASSERT_TRUE(run.sawMemoryLine) << run.out;
    EXPECT_EQ(run.status, c.status) << run.out;

    const std::vector<uint8_t> sound = readFile(wav);
    ASSERT_GE(sound.size(), 44u);
    EXPECT_EQ(le32(sound, 40), sound.size() - 44) << "the data size in the header";
    EXPECT_EQ(le32(sound, 4), sound.size() - 8) << "the RIFF size in the header";
    EXPECT_EQ((sound.size() - 44) % 3200, 0u) << "whole blanks of 800 frames";

    std::vector<uint8_t> picture(640 * 448 * 4);
    EXPECT_TRUE(gsReadPng(shot.c_str(), picture.data(), 640, 448));

    ScriptedPadSource script;
    HostString error;
    EXPECT_TRUE(script.load(pads.c_str(), &error)) << error.c_str();
  }
}

}  // namespace
