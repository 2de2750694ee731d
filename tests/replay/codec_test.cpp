// The replay format: frames round-trip, runs stay small, and damaged files are refused by name.
#include <gtest/gtest.h>
#include <zlib.h>

#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "replay/replay.h"

namespace {

using replay::FrameInputs;

// Frames carry nothing but a 1/60 s step unless set below. Each kind of input sits at its own
// index with plain frames between, so a recording has to switch between long quiet stretches and
// single busy frames, and a mismatch points at one kind.
std::vector<FrameInputs> sampleFrames() {
  std::vector<FrameInputs> frames(400);
  for (std::size_t i = 0; i < frames.size(); ++i) frames[i].dt = 1.0f / 60.0f;
  frames[0].screenChanged = true;
  frames[0].screenWidth = 720;
  frames[0].screenHeight = 1280;
  // Down and up within one frame: the list is compared in order, so a codec that kept just the
  // last state would fail.
  frames[3].pointers = {{true, -1, 360.5f, 200.0f}, {false, -1, 360.5f, 200.0f}};
  frames[10].keys = {{0x40000050, true}};
  frames[50].keys = {{0x40000050, false}, {'d', true}};
  frames[60].axes = {{"Horizontal", false, -0.25f}};
  frames[90].axes = {{"Horizontal", true, 0.0f}};
  frames[100].touchesChanged = true;
  frames[100].touches = {{1, 0, 10.0f, 20.0f}, {2, 1, 700.0f, 5.0f}};
  frames[101].touchesChanged = true;  // lifted: an empty list that still changed
  frames[110].appEvents = {0, 1};  // focus lost and found again
  frames[120].accelerationChanged = true;
  frames[120].acceleration[0] = 0.3f;
  frames[200].host = {{engine::HostInput::Kind::Answer, "", "canPlayGame", std::nullopt, true},
                      {engine::HostInput::Kind::Message, "GameManager", "VideoCompleteCallback", std::nullopt, false},
                      {engine::HostInput::Kind::Message, "Markets", "setMarket", std::string("oppo"), false}};
  // Steps of 16000 to 16296 microseconds that differ between neighbours, so these frames can't be
  // folded into one run: frame 300 gets 16000 + 37 * 3 = 16111, frame 301 gets 16148.
  for (std::size_t i = 300; i < 340; ++i) frames[i].dt = static_cast<float>(16000 + 37 * (i % 9)) * 1e-6f;
  frames[350].dt = 0.1234567f;  // not whole microseconds
  return frames;
}

std::vector<std::uint8_t> encode(const std::vector<FrameInputs>& frames) {
  replay::FrameEncoder e;
  for (const auto& f : frames) e.append(f);
  return e.stream();
}

// The time step is compared by its bits, since a replay that drifts in the last bit is not the
// same run. Acceleration and screen fields count just when their changed flag is set;
// hasAccelerometer goes with the screen flag.
bool sameFrame(const FrameInputs& a, const FrameInputs& b) {
  return std::bit_cast<std::uint32_t>(a.dt) == std::bit_cast<std::uint32_t>(b.dt) && a.pointers == b.pointers &&
         a.keys == b.keys && a.axes == b.axes && a.touchesChanged == b.touchesChanged && a.touches == b.touches &&
         a.accelerationChanged == b.accelerationChanged &&
         (!a.accelerationChanged || std::memcmp(a.acceleration, b.acceleration, sizeof a.acceleration) == 0) &&
         a.screenChanged == b.screenChanged &&
         (!a.screenChanged || (a.screenWidth == b.screenWidth && a.screenHeight == b.screenHeight &&
                               a.hasAccelerometer == b.hasAccelerometer)) &&
         a.host == b.host && a.appEvents == b.appEvents;
}

TEST(ReplayFrames, EveryKindOfInputComesBackAsRecorded) {
  const auto frames = sampleFrames();
  const auto stream = encode(frames);
  replay::FrameDecoder d(stream);
  FrameInputs f;
  std::string error;
  std::size_t n = 0;
  // next() returns false both at the end and on damage, so the empty error and the frame count
  // after the loop tell a full decode from one that stopped early.
  while (d.next(f, error)) {
    // Keeps frames[n] in range should the decoder yield too many frames.
    ASSERT_LT(n, frames.size());
    EXPECT_TRUE(sameFrame(f, frames[n])) << "frame " << n;
    ++n;
  }
  EXPECT_EQ(error, "");
  EXPECT_EQ(n, frames.size());
}

TEST(ReplayFrames, QuietFramesCostAlmostNothingAndWindowTimesAFewBytes) {
  // Five minutes at 60 frames a second, 18000 equal frames; 12 bytes is possible just if repeats
  // are stored as a count.
  std::vector<FrameInputs> quiet(5 * 60 * 60);
  for (auto& f : quiet) f.dt = 1.0f / 60.0f;
  EXPECT_LE(encode(quiet).size(), 12u);
  // Window frames in whole microseconds jittering by up to a millisecond.
  std::vector<FrameInputs> window(6000);
  // The steps run from 15667 to 17667 microseconds in a fixed scattered order: i = 0 gives 15667,
  // i = 1 gives 7919 % 2001 = 1916 and so 17583. The test stays repeatable without a random
  // source.
  for (std::size_t i = 0; i < window.size(); ++i)
    window[i].dt = static_cast<float>(16667 + static_cast<int>((i * 7919) % 2001) - 1000) * 1e-6f;
  EXPECT_LE(encode(window).size(), window.size() * 3 + 16);
}

// A file with a valid checksum over whatever `bytes` say, to reach the checks behind it.
std::vector<std::uint8_t> resealed(std::vector<std::uint8_t> bytes) {
  // Drops the old checksum, the last four bytes; the input must hold at least that many or the
  // size wraps round.
  bytes.resize(bytes.size() - 4);
  const auto crc = static_cast<std::uint32_t>(crc32(0L, bytes.data(), static_cast<uInt>(bytes.size())));
  // Low byte first: 0x11223344 is stored as 44 33 22 11.
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(crc >> (8 * i)));
  return bytes;
}

// Googletest constructs the fixture anew for each test, so a test may alter these members without
// affecting another.
class ReplayFileTest : public ::testing::Test {
 protected:
  ReplayFileTest() {
    header.levelHash = 0x1122334455667788ull;
    header.seed = 7;
    header.autoplay = true;
    header.platform = "android";
    // One value of each stored type. The damage test works out byte offsets from these entries, so
    // long keys or large numbers here would break its one-byte assumptions.
    header.store = {{"life", std::int32_t{3}}, {"record", 812.5f}, {"market", std::string("oppo")}};
    frames = sampleFrames();
    stream = encode(frames);
    // Must agree with the stream, because decodeFile refuses a file whose recorded count differs
    // from the frames it holds.
    outcome.frames = static_cast<std::int64_t>(frames.size());
    outcome.distance = 1234.5f;
    outcome.crystals = 17;
    outcome.crashes = {{120, 400.25f, 3}, {390, 1234.5f, 17}};
    outcome.lastRunStart = 100;
    good = replay::encodeFile(header, stream, outcome);
  }
  replay::Header header;
  std::vector<FrameInputs> frames;
  std::vector<std::uint8_t> stream;
  replay::Outcome outcome;
  std::vector<std::uint8_t> good;
};

TEST_F(ReplayFileTest, RoundTripsHeaderFramesAndOutcome) {
  auto decoded = replay::decodeFile(good);
  // The streamed message is evaluated just on failure, when the variant does hold a ReadError;
  // otherwise std::get would throw.
  ASSERT_TRUE(std::holds_alternative<replay::ReplayFile>(decoded)) << std::get<replay::ReadError>(decoded).message;
  const auto& f = std::get<replay::ReplayFile>(decoded);
  EXPECT_EQ(f.header, header);
  EXPECT_EQ(f.stream, stream);
  EXPECT_EQ(f.outcome, outcome);
  EXPECT_TRUE(f.ghost.empty());

  replay::GhostTrack ghost;
  // A sample every third metre leaves gaps for the track to fill, and the angles run from -100 to
  // about 402, beyond a full turn on both sides.
  for (int m = 0; m <= 3000; m += 3) ghost.sample(static_cast<float>(m), static_cast<float>(m % 720) * 0.7f - 100.0f);
  auto withGhost = replay::decodeFile(replay::encodeFile(header, stream, outcome, ghost));
  ASSERT_TRUE(std::holds_alternative<replay::ReplayFile>(withGhost));
  EXPECT_EQ(std::get<replay::ReplayFile>(withGhost).ghost, ghost);
}

TEST(GhostTrack, AnglesBetweenSamplesGoTheShortWayRound) {
  replay::GhostTrack t;
  EXPECT_FALSE(t.angleAt(0.0f));
  t.sample(0.0f, 350.0f);
  t.sample(1.0f, 10.0f);   // across 0°, not back through 180°
  t.sample(3.5f, -90.0f);  // metres 2 and 3 both take it
  EXPECT_NEAR(*t.angleAt(0.0f), 350.0f, 0.01f);
  // Three quarters of the 20 degree step from 350 is 365, which comes back as 5.
  EXPECT_NEAR(*t.angleAt(0.75f), 5.0f, 0.01f);
  EXPECT_NEAR(*t.angleAt(0.25f), 355.0f, 0.01f);
  // The -90 given for this metre comes back wrapped to 270.
  EXPECT_NEAR(*t.angleAt(3.0f), 270.0f, 0.01f);
  // The sample at 3.5 fills whole metres up to 3, so the track ends there.
  EXPECT_FALSE(t.angleAt(3.01f)) << "past the end of the record run";
  EXPECT_FALSE(t.angleAt(-1.0f));
}

TEST_F(ReplayFileTest, DamagedAndForeignFilesAreRefusedWithTheirReason) {
  // Offsets: magic 0-3, version 4-5, level hash 6-13, seed 14-17, autoplay 18, platform 19-26,
  // store count 27, then the store's entries.
  const std::size_t storeCount = 27;
  // Walks the store to the byte where the stream's length begins. A key costs its characters plus
  // two bytes; with the entries above the sum is 28 + 7 + 12 + 13 = 60.
  std::size_t streamLength = storeCount + 1;
  for (const auto& v : header.store) {
    streamLength += 1 + v.key.size() + 1;
    if (std::holds_alternative<std::int32_t>(v.value)) streamLength += 1;
    else if (std::holds_alternative<float>(v.value)) streamLength += 4;
    else streamLength += 1 + std::get<std::string>(v.value).size();
  }
  // Changes a copy of the good file. The checksum goes stale unless the change calls resealed,
  // which decides whether the checksum or a later check refuses it.
  auto with = [&](auto change) {
    auto b = good;
    change(b);
    return b;
  };
  auto truncatedTo = [&](std::size_t n) { return std::vector<std::uint8_t>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n)); };
  // A varint of 2^62 in place of the stream's length (its old one byte or two removed).
  auto hugeStreamLength = [&](std::vector<std::uint8_t>& b) {
    // A set high bit means another byte of the number follows, so this counts the bytes to remove.
    std::size_t old = 1;
    while (b[streamLength + old - 1] & 0x80) ++old;
    b.erase(b.begin() + static_cast<std::ptrdiff_t>(streamLength), b.begin() + static_cast<std::ptrdiff_t>(streamLength + old));
    // Eight bytes with empty payloads skip 56 bits, then 0x40 sets bit 6 of the ninth group: 56 +
    // 6 = 62.
    const std::vector<std::uint8_t> huge = {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x40};
    b.insert(b.begin() + static_cast<std::ptrdiff_t>(streamLength), huge.begin(), huge.end());
    b = resealed(b);
  };
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    replay::Refusal kind;
    const char* message;
  };
  // The mark and version cases are not resealed yet expect their own reasons, so those checks must
  // come before the checksum.
  const std::vector<Case> cases = {
      {"empty", {}, replay::Refusal::Damaged, "too short"},
      {"not a replay", with([](auto& b) { b[0] = 'P'; }), replay::Refusal::Damaged, "no KRPL mark"},
      {"another format version", with([](auto& b) { b[4] = 9; }), replay::Refusal::Foreign, "format version 9"},
      {"cut in the header", truncatedTo(20), replay::Refusal::Damaged, "checksum"},
      {"cut in the frames", truncatedTo(good.size() / 2), replay::Refusal::Damaged, "checksum"},
      {"last byte lost", truncatedTo(good.size() - 1), replay::Refusal::Damaged, "checksum"},
      {"a flipped seed bit", with([](auto& b) { b[15] ^= 0x10; }), replay::Refusal::Damaged, "checksum"},
      {"a flipped frame byte", with([&](auto& b) { b[good.size() / 2] ^= 0xFF; }), replay::Refusal::Damaged, "checksum"},
      {"a huge store count", with([&](auto& b) {
         // 0xFF then 0x7F reads as 127 + 127 * 128 = 16383; the extra byte pushes the entries
         // along by one.
         b[storeCount] = 0xFF;
         b.insert(b.begin() + storeCount + 1, 0x7F);
         b = resealed(b);
       }),
       replay::Refusal::Damaged, "length field says 16383 saved values"},
      {"a huge frames length", with(hugeStreamLength), replay::Refusal::Damaged, "length field says 4611686018427387904"},
      {"bytes after the end", with([](auto& b) { b.insert(b.end() - 4, 0); b = resealed(b); }),
       replay::Refusal::Damaged, "after its outcome"},
      {"more frames than recorded", with([&](auto& b) {
         // The outcome's frame count follows the stream; the last run's start and an empty ghost
         // track end the file.
         const std::size_t at = good.size() - 4 - 1 - 1 - (4 + 1 + 1 + (1 + 4 + 1) + (2 + 4 + 1)) - 2;
         // Proves the offset counted back from the end still finds the frame count, stored as 0x90
         // 0x03: 16 + 3 * 128 = 400. If the outcome's layout or sample values change, this fails
         // instead of altering some other field.
         ASSERT_EQ(b[at] | ((b[at + 1] & 0x7F) << 7), 400);
         // 0x90 becomes 0x8F, which keeps the continuation bit and reads as 399.
         b[at] = static_cast<std::uint8_t>(b[at] - 1);
         b = resealed(b);
       }),
       replay::Refusal::Damaged, "records 399 frames but holds 400"},
  };
  for (const Case& c : cases) {
    auto decoded = replay::decodeFile(c.bytes);
    ASSERT_TRUE(std::holds_alternative<replay::ReadError>(decoded)) << c.name << " was accepted";
    const auto& e = std::get<replay::ReadError>(decoded);
    EXPECT_EQ(e.kind, c.kind) << c.name;
    EXPECT_NE(e.message.find(c.message), std::string::npos) << c.name << ": " << e.message;
  }
}

// Feeds bytes straight to the decoder, with no file or checksum around them, so its own bounds
// checks have to catch the damage.
TEST(ReplayFrames, DamagedStreamsStopWithAMessage) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> stream;
    const char* message;
  };
  // Numbers carry seven bits a byte: the axis name's length reads as 33554431 with no bytes behind
  // it, and the never-ending number runs to eleven bytes where 64 bits need at most ten.
  const std::vector<Case> cases = {
      {"no end mark", {1, 5}, "ends early"},
      {"an unknown record", {2, 0, 0, 0x80, 0x3C, 99}, "unknown record 99"},
      {"a huge axis name", {6, 0xFF, 0xFF, 0xFF, 0x0F}, "length field says"},
      {"a run of no frames", {1, 0, 0}, "run of 0 frames"},
      {"inputs for no frame", {5, 2, 1, 0}, "inputs for no frame"},
      {"a never-ending number", {1, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}, "64 bits"},
  };
  for (const Case& c : cases) {
    replay::FrameDecoder d(c.stream);
    FrameInputs f;
    std::string error;
    // Caps the loop, so a decoder that never stops fails on the missing message instead of hanging
    // the test.
    int n = 0;
    while (d.next(f, error) && n < 1000) ++n;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.name << ": '" << error << "'";
  }
}

}  // namespace
