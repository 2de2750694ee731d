// Files made off the calling thread: every file named gets the made bytes, in order, and a flush
// waits for them.
#include <gtest/gtest.h>

#include <thread>

#include "platform/core/log.h"
#include "platform/files/file_writer.h"

namespace {

namespace files = engine::files;

TEST(BackgroundFileWriter, MadeBytesReachEveryFileOffTheCallingThread) {
  engine::log::init(true);
  files::TemporaryFolder folder;
  const auto first = folder.path() / "best.replay";
  const auto second = folder.path() / "last.replay";
  std::thread::id madeOn;
  {
    files::BackgroundFileWriter writer;
    writer.write(second, {9});  // an older version, written first
    writer.writeMade({first, second}, [&madeOn] {
      madeOn = std::this_thread::get_id();
      return std::vector<std::uint8_t>{1, 2, 3};
    });
    writer.flush();
    std::string error;
    for (const auto& file : {first, second}) {
      const auto bytes = files::readFile(file, 1024, error);
      ASSERT_TRUE(bytes) << error;
      EXPECT_EQ(*bytes, (std::vector<std::uint8_t>{1, 2, 3})) << file;
    }
  }
  EXPECT_NE(madeOn, std::this_thread::get_id()) << "the bytes were made on the writer's thread";
}

}  // namespace
