/*
 * Records play sessions, keeps the record run's ghost, answers the console's replay command and
 * plays a replay file back to check it. During play, ReplayRecording runs after each frame's late
 * update, samples the run's track and, when the restart screen comes up, hands a copy of
 * everything to a background writer. Going back, prepareReplay decodes a file, refuses one from
 * another level file and lays out a temporary store and options; runReplay then steps the game
 * through the recorded frames and compares. Both directions read the game through GameRunProbe, so
 * they measure the same things.
 */
#include "app/replay_session.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <cstdio>

#include "app/application.h"
#include "game/game_manager.h"
#include "ghost/ghost_runner.h"
#include "ghost/watch_record_run.h"
#include "platform/assets/asset_files.h"
#include "platform/config/settings.h"
#include "platform/core/log.h"
#include "platform/store/key_value_store.h"
#include "replay/player.h"
#include "rules/saved_keys.h"
#include "scene/level_data.h"
#include "tunnel/level_manager.h"
#include "tunnel/player_control.h"
#include "ui/menu_screen.h"
#include "ui/menu_system.h"

namespace app {
namespace {

namespace K = Varnel::Kestrune;

// The screen is known by its node's name, so renaming that node would stop the end of a run from
// being noticed.
bool runOverScreenShowing() {
  K::MenuSystem* menus = K::GameManager::MenuSystem();
  K::MenuScreen* current = menus ? menus->CurrentScreen() : nullptr;
  return K::GameManager::CurrentState() == K::GameState::Dead && current && current->node().name() == "RestartMenu";
}

std::vector<replay::StoreValue> storeValues(engine::KeyValueStore* store) {
  std::vector<replay::StoreValue> out;
  if (!store) return out;
  for (auto& e : store->all())
    std::visit([&](auto& v) { out.push_back({e.key, v}); }, e.value);
  return out;
}

Console::Json crashJson(const replay::Crash& c) {
  return {{"frame", c.frame}, {"distance", c.distance}, {"crystals", c.crystals}};
}

}  // namespace

replay::RunStatus GameRunProbe::status() const {
  replay::RunStatus s;
  if (K::PlayerControl* p = K::GameManager::Player()) s.crashed = p->crashed;
  if (K::LevelManager* l = K::GameManager::LevelManager()) s.distance = l->zOffset;
  if (auto* store = scene_.service<engine::KeyValueStore>()) s.crystals = Load(*store, K::SavedKeys::GoldCount);
  return s;
}

std::uint64_t levelFileHash() {
  const auto text = engine::assets::readText(scene::kLevelAsset);
  return text ? replay::hashText(*text) : 0;
}

// --- Recording -------------------------------------------------------------------------------

ReplayRecording::ReplayRecording(engine::Scene& scene, const Options& options, std::filesystem::path dataDir)
    : scene_(scene),
      dataDir_(std::move(dataDir)),
      recordFiles_(std::make_shared<const std::vector<std::filesystem::path>>(
          std::vector<std::filesystem::path>{dataDir_ / "best.replay", dataDir_ / "last.replay"})),
      lastFile_(std::make_shared<const std::vector<std::filesystem::path>>(1, dataDir_ / "last.replay")),
      probe_(scene) {
  replay::Header header;
  header.levelHash = levelFileHash();
  // With no --seed the default one is written down, so a playback can always set its seed
  // explicitly.
  header.seed = options.seedGiven ? options.seed : engine::Random::kDefaultSeed;
  header.autoplay = options.autoplay;
  header.platform = options.platform;
  // A playback starts from these values, so the recording has to be made before play changes them.
  header.store = storeValues(scene.service<engine::KeyValueStore>());
  recorder_ = std::make_unique<replay::Recorder>(scene, std::move(header), &probe_);
  runTrack_.reserve(1u << 15);
  ghost_ = engine::Handle<K::GhostRunner>(scene.findComponent<K::GhostRunner>(true));
  // A record's track is copied into the ghost's: with the room a run's takes, that allocates nothing.
  if (K::GhostRunner* g = ghost_.get()) g->track.reserve(1u << 15);
  pending_.reserve(4);
  freePendingFile();
  // After the recorder's: the outcome already holds this frame.
  scene_.addSystem(this);
}

ReplayRecording::~ReplayRecording() { scene_.removeSystem(this); }

// Encodes and writes on the calling thread, unlike the files at a run's end, and takes the session
// so far with the current run's track.
bool ReplayRecording::save(const std::filesystem::path& file, std::string& error) const {
  const replay::Recorder& r = *recorder_;
  return engine::files::writeAtomically(file, replay::encodeFile(r.header(), r.stream(), r.outcome(), runTrack_), error);
}

// Returns a buffer no job is reading; the caller fills it and then sets inUse. The vector holds
// pointers, so a buffer stays where it is when the vector grows and a job's pointer to it stays
// good.
ReplayRecording::PendingFile& ReplayRecording::freePendingFile() {
  // The acquire pairs with the release in the job: once inUse reads false here, the job has
  // finished with the buffer's contents.
  for (auto& p : pending_)
    if (!p->inUse.load(std::memory_order_acquire)) return *p;
  // Every one is still being encoded (runs ended within moments of each other): one more.
  auto& p = pending_.emplace_back(std::make_unique<PendingFile>());
  p->header = recorder_->header();
  recorder_->streamInto(p->stream);  // takes the room the recorder keeps for its stream
  p->outcome.crashes.reserve(64);
  p->track.reserve(1u << 15);
  return *p;
}

// Works on changes of state: wasPlaying_ and wasOver_ hold the last frame's answers, so a run's
// start and end are each handled once.
void ReplayRecording::afterLateUpdate(engine::Scene&) {
  const bool playing = K::GameManager::CurrentState() == K::GameState::Playing;
  K::LevelManager* level = K::GameManager::LevelManager();
  // Play can also resume in the middle of a run: at zOffset 0.2 the track starts over, at 350 it
  // goes on with its samples and old record.
  if (playing && !wasPlaying_ && level && level->zOffset < 1.0f) {
    // Read at the start, so that a record the game stores during the run cannot spoil the
    // comparison at its end.
    recordAtStart_ = K::GameManager::RecordDistance();
    runTrack_.clear();
    recorder_->markRunStart();
  }
  wasPlaying_ = playing;
  if (playing) {
    // Updated only while playing, so at the restart screen it still holds the distance of the last
    // playing frame.
    runDistance_ = recorder_->outcome().distance;
    K::PlayerControl* player = K::GameManager::Player();
    if (engine::Node* root = player ? player->node().parent() : nullptr; root && level)
      runTrack_.sample(level->zOffset, K::turnAboutAxis(root->localRotation()));
  }
  const bool over = runOverScreenShowing();
  if (over && !wasOver_) {
    const replay::Recorder& r = *recorder_;
    // Strictly greater: equalling the record writes last.replay alone, and best.replay keeps the
    // earlier run.
    const bool record = runDistance_ > recordAtStart_ && runDistance_ > 0.0f;
    // The header is the session's, copied once with the pending file.
    PendingFile& file = freePendingFile();
    r.streamInto(file.stream);
    // Room for twice the need, so later runs seldom grow it: past 64 crashes, 70 of them reserve
    // 140.
    if (file.outcome.crashes.capacity() < r.outcome().crashes.size())
      file.outcome.crashes.reserve(2 * r.outcome().crashes.size());
    file.outcome = r.outcome();
    file.track = runTrack_;
    // Set before the job is queued, or the next run's end could pick the same buffer while it is
    // being encoded.
    file.inUse.store(true, std::memory_order_release);
    // Encoded beside the writes, off the main thread: a long session's file takes a while.
    writer_.writeMade(record ? recordFiles_ : lastFile_, [f = &file] {
      auto bytes = replay::encodeFile(f->header, f->stream, f->outcome, f->track);
      // The bytes are a separate copy by now, so the buffer is free before the file is written.
      f->inUse.store(false, std::memory_order_release);
      return bytes;
    });
    if (record) {
      // The new record races the next run (the ghost hides itself while the player's choice is off).
      if (K::GhostRunner* g = ghost_.get()) {
        g->track = runTrack_;
      } else {
        // A scene that started without a record run has no ghost yet, so the first record makes
        // it; later ones reuse it.
        ghost_ = engine::Handle<K::GhostRunner>(K::addGhost(scene_, runTrack_));
        ghost_->track.reserve(1u << 15);
      }
    }
  }
  wasOver_ = over;
}

void addRecordGhost(engine::Scene& scene, const std::filesystem::path& dataDir) {
  const auto file = dataDir / "best.replay";
  std::string error;
  const auto bytes = engine::files::readFile(file, replay::kMaxFileBytes, error);
  if (!bytes) return;  // no record run yet
  auto decoded = replay::decodeFile(*bytes);
  if (const auto* e = std::get_if<replay::ReadError>(&decoded)) {
    engine::log::warn("the record run's ghost is left out: {} is refused: {}", file.string(), e->message);
    return;
  }
  auto& best = std::get<replay::ReplayFile>(decoded);
  // The track pairs distances with angles, which only fit the tunnel they were run in.
  if (best.header.levelHash != levelFileHash()) {
    engine::log::info("the record run's ghost is left out: {} was run on another level file", file.string());
    return;
  }
  if (!best.ghost.empty()) K::addGhost(scene, std::move(best.ghost));
}

// A null recording means a replay is playing. The callbacks keep the pointer, so the recording
// must stay alive as long as the console can call them.
void bindReplayConsole(Console& console, ReplayRecording* recording) {
  console.addSnapshotField("replay", [recording]() -> Console::Json {
    if (!recording) return {{"recording", false}, {"frames", 0}, {"bytes", 0}};
    Console::Json out = {{"recording", true},
                         {"frames", recording->recorder().frames()},
                         {"bytes", recording->recorder().bytes()}};
    // A snapshot may be taken with no game manager; the ghost field is then left out, as it is
    // without a ghost.
    if (const auto* g = K::GameManager::instance ? K::GameManager::instance->scene().findComponent<K::GhostRunner>(true) : nullptr)
      out["ghost"] = {{"showing", g->showing()}, {"angle", g->angle()}, {"length", g->track.length()}};
    return out;
  });
  console.addCommand("replay", [recording](std::string_view args) -> Console::Json {
    std::string_view rest = args;
    const auto verb = nextWord(rest);
    if (verb == "watch") {
      // As the menu's button does it; the window switches to the record run after this command.
      auto* commands = K::GameManager::instance
                           ? K::GameManager::instance->scene().findComponent<K::WatchRecordRun>(true)
                           : nullptr;
      if (!commands || !commands->CanWatch()) return {{"error", "no record run to watch here (a window and best.replay)"}};
      commands->OnWatchRecordRun();
      return {{"ok", true}};
    }
    // All that follows the verb is the file's name, so it may hold spaces.
    if (rest.empty() || (verb != "save" && verb != "load")) return {{"error", "usage: replay save|load FILE, replay watch"}};
    const std::filesystem::path file{std::string(rest)};
    std::string error;
    if (verb == "save") {
      if (!recording) return {{"error", "nothing is being recorded (a replay is playing)"}};
      if (!recording->save(file, error)) return {{"error", error}};
      return {{"ok", true}, {"frames", recording->recorder().frames()}};
    }
    const auto bytes = engine::files::readFile(file, replay::kMaxFileBytes, error);
    if (!bytes) return {{"error", error}};
    auto decoded = replay::decodeFile(*bytes);
    if (const auto* e = std::get_if<replay::ReadError>(&decoded)) return {{"error", e->message}};
    const auto& f = std::get<replay::ReplayFile>(decoded);
    if (f.header.levelHash != levelFileHash()) return {{"error", "the replay was recorded on another level file"}};
    Console::Json crashes = Console::Json::array();
    for (const auto& c : f.outcome.crashes) crashes.push_back(crashJson(c));
    return {{"ok", true}, {"frames", f.outcome.frames}, {"seed", f.header.seed}, {"autoplay", f.header.autoplay},
            {"distance", f.outcome.distance}, {"crystals", f.outcome.crystals}, {"crashes", crashes}};
  });
}

// --- Playing back ----------------------------------------------------------------------------

std::unique_ptr<PreparedReplay> prepareReplay(const Options& options, std::string& error) {
  const auto bytes = engine::files::readFile(options.replayFile, replay::kMaxFileBytes, error);
  if (!bytes) return nullptr;
  auto decoded = replay::decodeFile(*bytes);
  if (const auto* e = std::get_if<replay::ReadError>(&decoded)) {
    error = options.replayFile.string() + " is refused: " + e->message;
    return nullptr;
  }
  auto prepared = std::make_unique<PreparedReplay>();
  prepared->file = std::move(std::get<replay::ReplayFile>(decoded));
  const replay::Header& header = prepared->file.header;
  if (const std::uint64_t here = levelFileHash(); header.levelHash != here) {
    error = fmt::format("{} is refused: it was recorded on another level file (hash {:016x}; this build's is {:016x})",
                        options.replayFile.string(), header.levelHash, here);
    return nullptr;
  }
  // The session runs on a throw-away copy of the saved data it began with, never the player's.
  prepared->folder = std::make_unique<engine::files::TemporaryFolder>();
  if (prepared->folder->path().empty()) {
    error = "no temporary folder for the replay's saved data";
    return nullptr;
  }
  {
    // The inner block closes this store before the session opens its own in the same folder.
    auto store = engine::KeyValueStore::open(prepared->folder->path() / "store.sqlite3");
    for (const auto& v : header.store) {
      if (const auto* n = std::get_if<std::int32_t>(&v.value)) store->setInt(v.key, *n);
      else if (const auto* f = std::get_if<float>(&v.value)) store->setFloat(v.key, *f);
      else store->setString(v.key, std::get<std::string>(v.value));
    }
  }
  // The header settles what shapes the simulation, such as seed, bot and platform; the options not
  // set below stay the caller's.
  prepared->options = std::make_unique<Options>(options);
  Options& o = *prepared->options;
  o.console = false;
  o.record = false;
  o.seed = header.seed;
  o.seedGiven = true;
  o.autoplay = header.autoplay;
  o.platform = header.platform;
  o.dataDir = prepared->folder->path();
  return prepared;
}

// Gives 0 for a match, 1 for a mismatch and 2 for a replay that cannot be prepared. prepared has
// to live to the end, as it owns the temporary folder; application is declared later and so is
// destroyed before it.
int runReplay(const Options& options) {
  std::string error;
  auto prepared = prepareReplay(options, error);
  if (!prepared) {
    std::fprintf(stderr, "kestrune: %s\n", error.c_str());
    return 2;
  }
  Options& o = *prepared->options;
  o.headless = true;
  replay::ReplayFile file = std::move(prepared->file);
  const replay::Outcome expected = file.outcome;
  Application application(o);
  engine::Scene& scene = application.scene();
  replay::Player player(scene, std::move(file));
  GameRunProbe probe(scene);
  replay::Outcome seen;
  bool wasCrashed = false;
  float dt = 0.0f;
  // next fills dt with the frame time to run and ends the loop when the recorded frames run out.
  while (!application.console().quitRequested() && player.next(dt)) {
    scene.frame(dt);
    const replay::RunStatus s = probe.status();
    // crashed can stay set for many frames; only the change to it counts as a crash.
    if (s.crashed && !wasCrashed) {
      const replay::Crash c{player.frame(), s.distance, s.crystals};
      const std::size_t i = seen.crashes.size();
      // Compared by position, so a crash beyond the end of the recorded list counts as different
      // too.
      const bool same = i < expected.crashes.size() && expected.crashes[i] == c;
      std::printf("crash %zu: frame %lld, distance %.3f m, crystals %d: %s\n", i + 1, static_cast<long long>(c.frame),
                  static_cast<double>(c.distance), c.crystals, same ? "as recorded" : "NOT as recorded");
      seen.crashes.push_back(c);
    }
    wasCrashed = s.crashed;
    seen.distance = s.distance;
    seen.crystals = s.crystals;
  }
  seen.frames = player.frame();
  // What the simulation gives; where the last run began is bookkeeping, not a result.
  const bool match = seen.frames == expected.frames && seen.distance == expected.distance &&
                     seen.crystals == expected.crystals && seen.crashes == expected.crashes;
  // A mismatch can print equal distances, since the comparison uses the full floats: 12.3456 and
  // 12.3459 both show as 12.346.
  std::printf("end: frame %lld, distance %.3f m, crystals %d; recorded: frame %lld, distance %.3f m, crystals %d, "
              "%zu crashes\n",
              static_cast<long long>(seen.frames), static_cast<double>(seen.distance), seen.crystals,
              static_cast<long long>(expected.frames), static_cast<double>(expected.distance), expected.crystals,
              expected.crashes.size());
  std::printf("%s\n", match ? "match" : "MISMATCH");
  std::fflush(stdout);
  return match ? 0 : 1;
}

}  // namespace app
