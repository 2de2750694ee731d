// The designed level under the bot, seeded: every block it generates (section, template,
// rotation, place) must stay exactly as recorded, however the copies are made. The recording in
// data/block_sequence.txt was taken before copies were prepared ahead of need.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/core/log.h"
#include "platform/core/node.h"
#include "support/designed_level.h"
#include "tunnel/level_block.h"
#include "tunnel/level_manager.h"
#include "tunnel/level_section.h"

namespace {

namespace K = Varnel::Kestrune;
constexpr float kFrame = 1.0f / 60.0f;

// The designed level, seeded, and what it generates.
struct RecordedLevel : DesignedLevel {
  explicit RecordedLevel(std::uint32_t seed) : DesignedLevel(seed) {}

  // One line per block generated in `frames` frames, and a closing line with what the bot did.
  std::string record(int frames) {
    std::ostringstream out;
    for (int f = 0; f < frames; ++f) {
      scene.frame(kFrame);
      const auto made = static_cast<std::size_t>(level->lastGeneratedBlocks);
      for (std::size_t i = level->activeBlocks.size() - made; i < level->activeBlocks.size(); ++i)
        out << line(f, *level->activeBlocks[i]) << '\n';
    }
    out << "end: distance " << std::lround(level->zOffset) << ", runs " << bot->runsStarted << ", crashes "
        << bot->crashes << ", continues " << bot->continues << '\n';
    return out.str();
  }

  [[nodiscard]] std::string line(int frame, const K::LevelBlock& block) const {
    const engine::Node& n = block.node();
    int section = -1;
    for (std::size_t s = 0; s < level->sections.size(); ++s)
      if (n.parent() == level->sections[s]->activeBlocks) section = static_cast<int>(s);
    char text[160];
    std::snprintf(text, sizeof text, "%d %d %s %.0f %.3f", frame, section, n.name().c_str(),
                  n.localEulerAngles().z, n.position().z);
    return text;
  }
};

TEST(BlockSequence, SeededRunsGenerateTheRecordedBlocks) {
  const std::filesystem::path fixture = std::filesystem::path(KESTRUNE_SOURCE_DIR) / "tests/tunnel/data/block_sequence.txt";
  std::ostringstream recorded;
  // Two seeds, three minutes each: menus, runs from the start, gates, crashes and continues.
  for (std::uint32_t seed : {7u, 2024u}) {
    engine::log::init(true);
    RecordedLevel world(seed);
    recorded << "seed " << seed << '\n' << world.record(60 * 180);
  }
  std::ifstream in(fixture);
  ASSERT_TRUE(in) << "no recording at " << fixture;
  std::stringstream expected;
  expected << in.rdbuf();
  if (expected.str() != recorded.str()) {
    const std::filesystem::path actual = std::filesystem::path(KESTRUNE_BINARY_DIR) / "block_sequence.actual.txt";
    std::ofstream(actual) << recorded.str();
    FAIL() << "the generated blocks differ from the recording; compare " << actual << " with " << fixture;
  }
}

}  // namespace
