// A small screen resource file with every screen and node the front end's
// handlers look up, made with qmbuild's writer (glyph fonts, so no font
// files are needed), and the test disc's other front-end files: twelve menu
// sounds, each a short sample of its own length.
//
// Layout: list items are buttons with a child text, linked up and down in
// item order; bars, pictures and the start screen's title are sprites; value
// names are texts. Every placeholder screen has one button.
#pragma once

#include <cstdint>
#include <vector>

std::vector<uint8_t> feTestResourceFile();
// A menu sound file: the 64-byte header and `blocks` 16-byte blocks.
std::vector<uint8_t> feTestSoundFile(int blocks);
