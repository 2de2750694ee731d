// A store file another program holds locked: the game waits for it, then plays without saving,
// tells the player so, and leaves the file exactly as it was.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/console_process.h"
#include "platform/store/key_value_store.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Binary mode keeps the before-and-after comparison byte for byte. A file that cannot be opened
// reads as an empty string.
std::string readAll(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

TEST(LockedStore, TheGamePlaysUnsavedSaysSoAndLeavesTheFileAlone) {
  const fs::path dir = freshTestDir("locked-store");
  const fs::path file = dir / "store.sqlite3";
  // The temporary store is destroyed at the end of this statement, before the file's bytes are
  // read.
  engine::KeyValueStore::open(file)->setInt("life", 7);
  const std::string before = readAll(file);

  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
  // BEGIN IMMEDIATE takes SQLite's write lock at once. Other connections can still read, so the
  // game can load life = 7 but cannot save.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  {
    // The game starts and exits inside this block, so the lock outlasts it and no late save can
    // get through.
    ConsoleProcess game(dir);
    game.send("wait 0.5");
    const auto snapshot = game.send("snapshot");
    EXPECT_EQ(snapshot["popup"]["text"], "存档被占用，进度不会保存");
    EXPECT_TRUE(snapshot["popup"]["showing"]);
    EXPECT_EQ(game.send("store")["life"], 7) << "the session starts from the saved values";
    EXPECT_EQ(game.send("quit"), nlohmann::json({{"ok", true}}));
    EXPECT_EQ(game.wait(), 0);
  }
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);

  EXPECT_EQ(readAll(file), before);
  // A busy store must not be treated as a damaged one, so no file name here may contain "corrupt".
  for (const auto& e : fs::directory_iterator(dir))
    EXPECT_EQ(e.path().filename().string().find("corrupt"), std::string::npos) << e.path();
  const std::string log = readAll(dir / "stderr.log");
  std::size_t said = 0;
  for (std::size_t at = log.find("progress will not be saved"); at != std::string::npos;
       at = log.find("progress will not be saved", at + 1))
    ++said;
  EXPECT_EQ(said, 1u) << log;
  fs::remove_all(dir);
}

}  // namespace
