/*
 * Turns a Progress into the bytes of its file and back. EncodeProgress writes the header fields
 * and the votes first and the checksum last, as the sum is taken over bytes already in place.
 * DecodeProgress checks the header fields, then the size, then the checksum, and only then the
 * votes, so each refusal names the first thing that does not fit. Both use the same offsets and
 * the same checksum, so a change to either makes files written before it unreadable.
 */
#include "learning/progress_file.h"

#include <cstring>

#include "learning/scene_fingerprint.h"

namespace vyr {
namespace {

// Eight characters without a closing zero, so sizeof gives exactly the bytes to copy and compare.
constexpr char kProgressMagic[8] = {'V', 'y', 'r', 'L', 'e', 'a', 'r', 'n'};
constexpr std::size_t kHeader = 40;  // magic, version, layout, width, height, scenes, 0, checksum

// The caller makes sure that four bytes follow `at`. Each byte is widened before its shift, as a
// byte of 128 or more moved up by 24 would not fit a signed int.
std::uint32_t ReadLe32(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
         static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
void WriteLe32(std::uint8_t* out, std::uint32_t v) {
  out[0] = static_cast<std::uint8_t>(v);
  out[1] = static_cast<std::uint8_t>(v >> 8);
  out[2] = static_cast<std::uint8_t>(v >> 16);
  out[3] = static_cast<std::uint8_t>(v >> 24);
}

// A checksum of bytes, four lanes of eight bytes at a time so that it runs at memory speed.
std::uint64_t Checksum(std::span<const std::uint8_t> bytes) {
  std::uint64_t lane[4] = {0x9E3779B97F4A7C15ull, 0xC2B2AE3D27D4EB4Full, 0x165667B19E3779F9ull, 0x27D4EB2F165667C5ull};
  std::size_t i = 0;
  const auto word = [&](std::size_t at) {
    std::uint64_t w = 0;
    // Taken from the last byte down, so the first ends up lowest and the sum is the same on
    // machines of either byte order.
    for (int k = 7; k >= 0; --k) w = w << 8 | bytes[at + static_cast<std::size_t>(k)];
    return w;
  };
  for (; i + 32 <= bytes.size(); i += 32) {
    // A product carries differences only towards the higher bits; the added shift brings the high
    // ones down again.
    for (std::size_t k = 0; k < 4; ++k) lane[k] = (lane[k] ^ word(i + 8 * k)) * 0x100000001B3ull + (lane[k] >> 29);
  }
  // The offsets keep lanes of equal value from cancelling out in the xor. The up to 31 bytes left
  // over follow singly: of 100 bytes, 96 go through the lanes and 4 here.
  std::uint64_t h = Mix(lane[0]) ^ Mix(lane[1] + 1) ^ Mix(lane[2] + 2) ^ Mix(lane[3] + 3) ^ bytes.size();
  for (; i < bytes.size(); ++i) h = (h ^ bytes[i]) * 0x100000001B3ull;
  return Mix(h);
}

// The checksum covers the header before it and every vote after it.
std::uint64_t ProgressChecksum(std::span<const std::uint8_t> bytes) {
  // Bytes 32 to 39 hold the sum itself and are left out, so it comes out alike before and after it
  // is stored. Needs at least kHeader bytes.
  return Checksum(bytes.subspan(0, 32)) ^ Checksum(bytes.subspan(kHeader));
}

}  // namespace

std::vector<std::uint8_t> EncodeProgress(const Progress& progress) {
  // Sized by the votes, not by width times height: if the two disagree, DecodeProgress refuses the
  // file for its length.
  std::vector<std::uint8_t> out(kHeader + progress.votes.size() * 4);
  std::memcpy(out.data(), kProgressMagic, sizeof kProgressMagic);
  WriteLe32(&out[8], kProgressVersion);
  WriteLe32(&out[12], static_cast<std::uint32_t>(progress.layout));
  WriteLe32(&out[16], static_cast<std::uint32_t>(progress.width));
  WriteLe32(&out[20], static_cast<std::uint32_t>(progress.height));
  WriteLe32(&out[24], static_cast<std::uint32_t>(progress.scenes));
  WriteLe32(&out[28], 0);
  for (std::size_t i = 0; i < progress.votes.size(); ++i) WriteLe32(&out[kHeader + 4 * i], progress.votes[i]);
  const std::uint64_t sum = ProgressChecksum(out);
  WriteLe32(&out[32], static_cast<std::uint32_t>(sum));
  WriteLe32(&out[36], static_cast<std::uint32_t>(sum >> 32));
  return out;
}

std::string DecodeProgress(std::span<const std::uint8_t> bytes, int layout, int width, int height, int mostLead, Progress& out) {
  const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  const std::size_t expected = kHeader + pixels * 4;
  // Comes before any read, since the reads below do not check their bounds.
  if (bytes.size() < kHeader) {
    return bytes.empty() ? "empty" : "too short for a progress file (" + std::to_string(bytes.size()) + " bytes)";
  }
  if (std::memcmp(bytes.data(), kProgressMagic, sizeof kProgressMagic) != 0) return "not a progress file of Vyr";
  if (const std::uint32_t version = ReadLe32(bytes, 8); version != kProgressVersion) {
    if (version == 1) {
      return "version 1, from an earlier Vyr that learned balls at rest as the table; this Vyr reads version " +
             std::to_string(kProgressVersion) + " and learns the table again";
    }
    return "version " + std::to_string(version) + "; this Vyr reads version " + std::to_string(kProgressVersion);
  }
  if (const std::uint32_t stored = ReadLe32(bytes, 12); stored != static_cast<std::uint32_t>(layout)) {
    return "the progress of table " + std::to_string(stored) + ", not of table " + std::to_string(layout);
  }
  const std::uint32_t w = ReadLe32(bytes, 16), h = ReadLe32(bytes, 20);
  if (w != static_cast<std::uint32_t>(width) || h != static_cast<std::uint32_t>(height)) {
    return std::to_string(w) + " x " + std::to_string(h) + ", not the " + std::to_string(width) + " x " + std::to_string(height) +
           " of table " + std::to_string(layout);
  }
  // A picture of 100 x 50 takes 40 + 5000 * 4 = 20040 bytes, no more and no fewer.
  if (bytes.size() != expected) {
    return std::string(bytes.size() < expected ? "truncated" : "too long") + ": " + std::to_string(bytes.size()) +
           " bytes where the progress of table " + std::to_string(layout) + " takes " + std::to_string(expected);
  }
  const std::uint64_t stored = static_cast<std::uint64_t>(ReadLe32(bytes, 32)) | static_cast<std::uint64_t>(ReadLe32(bytes, 36)) << 32;
  if (ProgressChecksum(bytes) != stored) return "damaged: its checksum does not match its contents";
  const std::uint32_t scenes = ReadLe32(bytes, 24);
  // A larger count would not fit the int it is kept in.
  if (scenes > 0x7FFFFFFFu) return "damaged: " + std::to_string(scenes) + " scenes";
  std::vector<std::uint32_t> votes(pixels);
  for (std::size_t i = 0; i < pixels; ++i) {
    votes[i] = ReadLe32(bytes, kHeader + 4 * i);
    // With a most of 4, the vote 0x05112233 has a lead of 5 and the whole file is refused.
    if ((votes[i] >> 24) > static_cast<std::uint32_t>(mostLead)) {
      return "damaged: a lead of " + std::to_string(votes[i] >> 24) + " votes, above the most of " + std::to_string(mostLead);
    }
  }
  // Nothing can be refused from here on, so `out` is never left half filled.
  out.layout = layout;
  out.width = width;
  out.height = height;
  out.scenes = static_cast<int>(scenes);
  out.votes = std::move(votes);
  return {};
}

}  // namespace vyr
