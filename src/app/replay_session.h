#pragma once
// Replays in the game: every session is recorded, and after each run `last.replay` (and, for a run
// that beat the record, `best.replay`) is written to the data folder off the main thread; a replay
// file can be re-simulated headless and checked against what it records.
#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/console.h"
#include "ghost/ghost_runner.h"
#include "platform/core/scene.h"
#include "platform/files/file_writer.h"
#include "replay/recorder.h"

namespace app {

struct Options;

// What a replay knows of the game's run: the player's crash, the distance, the saved crystals.
class GameRunProbe final : public replay::RunProbe {
 public:
  explicit GameRunProbe(engine::Scene& scene) : scene_(scene) {}
  [[nodiscard]] replay::RunStatus status() const override;

 private:
  engine::Scene& scene_;
};

// The level file's hash as replays record it (0 when it cannot be read).
[[nodiscard]] std::uint64_t levelFileHash();

class ReplayRecording final : private engine::System {
 public:
  // Records from the scene's next frame; files go to `dataDir`.
  ReplayRecording(engine::Scene& scene, const Options& options, std::filesystem::path dataDir);
  ~ReplayRecording() override;

  [[nodiscard]] const replay::Recorder& recorder() const { return *recorder_; }
  // The recording so far, written now; false with `error` set.
  bool save(const std::filesystem::path& file, std::string& error) const;
  // Waits for the files already handed to the writer.
  void flush() { writer_.flush(); }

 private:
  // What one file write encodes, copied at the end of a run into storage kept from one run to
  // the next (the frame that shows the run-over screen allocates nothing) and read by the writer's
  // thread, which hands it back when the bytes are made.
  struct PendingFile {
    replay::Header header;
    std::vector<std::uint8_t> stream;
    replay::Outcome outcome;
    replay::GhostTrack track;
    std::atomic<bool> inUse{false};
  };
  void afterLateUpdate(engine::Scene& scene) override;
  PendingFile& freePendingFile();

  engine::Scene& scene_;
  std::filesystem::path dataDir_;
  engine::files::BackgroundFileWriter::FileList recordFiles_;  // best.replay, then last.replay
  engine::files::BackgroundFileWriter::FileList lastFile_;
  std::vector<std::unique_ptr<PendingFile>> pending_;
  GameRunProbe probe_;
  std::unique_ptr<replay::Recorder> recorder_;
  engine::files::BackgroundFileWriter writer_;
  bool wasPlaying_ = false;
  bool wasOver_ = false;
  float recordAtStart_ = 0.0f;
  float runDistance_ = 0.0f;
  replay::GhostTrack runTrack_;  // this run's, for the ghost of a record
  // The record's ghost, found once at start-up: looking it up among every component of the scene
  // cost the frame that set a record a few hundred microseconds.
  engine::Handle<Varnel::Kestrune::GhostRunner> ghost_;
};

// The record run's ghost from `dataDir`/best.replay, when the file is this level's; nothing
// otherwise. It shows only while the player's ghost choice is on, which the settings screen switches.
void addRecordGhost(engine::Scene& scene, const std::filesystem::path& dataDir);

// `replay save FILE`, `replay load FILE` and the snapshot's `replay` field.
void bindReplayConsole(Console& console, ReplayRecording* recording);

// A replay file ready to play: the options its session needs (seed, bot, platform, a throw-away
// data folder holding the saved data it began with) and the file itself.
struct PreparedReplay {
  std::unique_ptr<engine::files::TemporaryFolder> folder;
  std::unique_ptr<Options> options;
  replay::ReplayFile file;
};
// Null, with `error` saying why, when the file is damaged or foreign.
[[nodiscard]] std::unique_ptr<PreparedReplay> prepareReplay(const Options& options, std::string& error);

// `kestrune --replay FILE [--verify]`, headless: re-simulates the file and prints each crash and
// the outcome; 0 when it matches what the file records, 1 when not, 2 when the file is damaged or
// foreign.
int runReplay(const Options& options);

}  // namespace app
