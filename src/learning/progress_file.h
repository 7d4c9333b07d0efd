#pragma once

// A layout's learning so far, as N.progress keeps it between runs: a header (magic, version,
// layout, width, height, scenes, a 64-bit checksum) and one little-endian 32-bit vote per pixel,
// rows top-down, each vote its lead in the top byte and its colour (0x00BBGGRR) below.
//
// Version 2: the votes of scenes whose resting balls were left out. An older file (version 1) was
// written by a learner that let every ball at rest vote for the table, so its votes may hold balls
// as table: it is refused with that reason and the table is learned again.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vyr {

inline constexpr std::uint32_t kProgressVersion = 2;

struct Progress {
  int layout = 0;
  int width = 0, height = 0;
  int scenes = 0;
  std::vector<std::uint32_t> votes;  // width * height
};

std::vector<std::uint8_t> EncodeProgress(const Progress& progress);

// Reads the bytes of a progress file that must hold the progress of `layout` with a picture of
// `width` x `height` and leads up to `mostLead`. The reason when they are refused (nothing is
// read into `out` then); empty when they are taken.
std::string DecodeProgress(std::span<const std::uint8_t> bytes, int layout, int width, int height, int mostLead, Progress& out);

}  // namespace vyr
