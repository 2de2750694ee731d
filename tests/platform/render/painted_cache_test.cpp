/*
 * Checks that a picture is painted once, kept on disk and read back while its key holds, and
 * painted afresh when the key changes, the file is damaged or the folder cannot be used. The
 * folder is state shared by the whole process, so the fixture points it at a fresh directory
 * before each test and clears it afterwards. Counting the paintings tells a read from a repaint.
 * The grid tests take the same route through makeGridTexture and compare tiles made with and
 * without a folder.
 */
#include "platform/render/painted_cache.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/core/log.h"
#include "platform/render/texture.h"
#include "support/temp_dir.h"

namespace engine::render {
namespace {

class PaintedCache : public ::testing::Test {
 protected:
  void SetUp() override {
    log::init(true);
    dir = freshTestDir("painted");
    painted_cache::setFolder(dir);
  }
  void TearDown() override {
    // Cleared before the directory goes, so that nothing run later in this process still points at
    // it.
    painted_cache::setFolder({});
    std::filesystem::remove_all(dir);
  }
  // A 2 × 2 picture whose every byte is `value`, counting the paintings.
  std::vector<std::uint8_t> load(std::uint64_t key, std::uint8_t value, const std::string& name = "pic") {
    // Sixteen bytes are 2 × 2 pixels of 4 bytes. Asking with a value other than the stored one
    // shows which came back, the file or a new painting.
    return painted_cache::load(name, key, 2, 2, [&] {
      ++paintings;
      return std::vector<std::uint8_t>(16, value);
    });
  }
  std::filesystem::path dir;
  int paintings = 0;
};

TEST_F(PaintedCache, PaintsOnceThenReadsBackUntilTheKeyChanges) {
  EXPECT_EQ(load(1, 7), std::vector<std::uint8_t>(16, 7));
  EXPECT_EQ(load(1, 9), std::vector<std::uint8_t>(16, 7));  // read back: the painter did not run
  EXPECT_EQ(paintings, 1);
  EXPECT_EQ(load(2, 9), std::vector<std::uint8_t>(16, 9));  // a new key paints and replaces
  EXPECT_EQ(load(2, 5), std::vector<std::uint8_t>(16, 9));
  EXPECT_EQ(paintings, 2);
  EXPECT_EQ(load(1, 3, "other/name"), std::vector<std::uint8_t>(16, 3));  // names do not collide
}

TEST_F(PaintedCache, DamagedFilesArePaintedAgain) {
  load(1, 7);
  const auto file = dir / "pic.rgba";
  ASSERT_TRUE(std::filesystem::exists(file));
  const auto size = std::filesystem::file_size(file);
  // Three bytes short, five too long, and cut down to the first four, which are the magic alone.
  // Each repaint must write a whole file again for the next pass to damage.
  for (const auto damage : {size - 3, size + 5, std::uintmax_t{4}}) {
    std::filesystem::resize_file(file, damage);
    paintings = 0;
    EXPECT_EQ(load(1, 8), std::vector<std::uint8_t>(16, 8)) << damage;
    // From the second pass on the file was last written with eights too, so only this count proves
    // the repaint.
    EXPECT_EQ(paintings, 1) << damage;
  }
  {
    // Opened for both reading and writing, the file keeps its length and the rest of its bytes.
    // The inner block closes it before load reads it.
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    f.write("XXXX", 4);  // the magic
  }
  paintings = 0;
  EXPECT_EQ(load(1, 6), std::vector<std::uint8_t>(16, 6));
  EXPECT_EQ(paintings, 1);
}

TEST_F(PaintedCache, WithoutAUsableFolderItPaintsEveryTime) {
  // An empty path means no folder; the other lies below a plain file, so it can never be created.
  for (const std::filesystem::path& folder : {std::filesystem::path{}, dir / "blocker" / "below"}) {
    std::ofstream(dir / "blocker") << "a file where a folder would go";
    painted_cache::setFolder(folder);
    paintings = 0;
    EXPECT_EQ(load(1, 4), std::vector<std::uint8_t>(16, 4));
    EXPECT_EQ(load(1, 4), std::vector<std::uint8_t>(16, 4));
    EXPECT_EQ(paintings, 2) << folder;
  }
}

TEST_F(PaintedCache, GridReadBackIsThePaintedGridAndStyleChangesRepaint) {
  GridStyle style;
  style.size = 64;
  const auto painted = makeGridTexture("G", style);
  const auto readBack = makeGridTexture("G", style);
  EXPECT_EQ(readBack->pixels(), painted->pixels());
  painted_cache::setFolder({});
  EXPECT_EQ(makeGridTexture("G", style)->pixels(), painted->pixels());

  // The folder still holds the earlier tile under the same name, so only a key that covers the
  // fill brings back the red one.
  painted_cache::setFolder(dir);
  style.fill = {0.3f, 0.0f, 0.0f, 1.0f};
  const auto red = makeGridTexture("G", style);
  EXPECT_NE(red->pixels(), painted->pixels());
  painted_cache::setFolder({});
  EXPECT_EQ(makeGridTexture("G", style)->pixels(), red->pixels());
}

// The tunnel never reads a grid tile, so the tile holds no pixels; whatever asks for them gets the
// same painting again.
TEST_F(PaintedCache, AGridTileHoldsNoPixelsUntilReadAndThenPaintsTheSameTile) {
  GridStyle style;
  style.size = 64;
  for (const bool cached : {true, false}) {
    painted_cache::setFolder(cached ? dir : std::filesystem::path{});
    const auto tile = makeGridTexture("G", style);
    EXPECT_EQ(tile->heldPixelBytes(), 0u) << cached;
    EXPECT_TRUE(tile->hasPixels());
    ASSERT_EQ(tile->pixels().size(), 64u * 64u * 4u) << cached;
    // Summed in doubles, because adding 4096 pixels in floats could drift past the 1e-6 tolerance.
    glm::dvec4 sum(0.0);
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) sum += glm::dvec4(tile->pixel(x, y));
    const glm::vec4 mean(sum / (64.0 * 64.0));
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(mean[c], tile->grid->mean[c], 1e-6f) << cached << " " << c;
    tile->releasePixels();
    EXPECT_EQ(tile->heldPixelBytes(), 0u);
  }
}

}  // namespace
}  // namespace engine::render
