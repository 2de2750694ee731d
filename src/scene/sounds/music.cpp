// The two music loops. Each song is written as notes on a grid of sixteenth-note steps and
// rendered as a loop, into whose start every note's tail wraps, so the clip loops without a seam.
// The mix is never held whole: it is rendered a block at a time from the placed notes, once to
// find its peak and once more straight into the clip's 16-bit samples; and only the notes that
// sound near the block being mixed are held rendered.
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <stdexcept>
#include <unordered_map>

#include "scene/sounds/game_clips.h"
#include "scene/sounds/instruments.h"
#include "scene/sounds/synth.h"

namespace scene {
namespace {

using namespace synth;
namespace ins = instruments;

constexpr int kStepsPerBar = 16;
constexpr int kBars = 8;
constexpr float kMusicPeak = 0.5f;

struct Note {
  int step;    // start, in sixteenths from the loop start
  int length;  // in sixteenths
  int pitch;   // MIDI note
};

struct Chord {
  int root;                   // bass note
  std::array<int, 3> voicing;  // pad notes, close voicing
};

enum class Part : std::uint8_t { Kick, Snare, Hat, OpenHat, Crash, Bass, Lead, Piano, Pluck, Pad };

// Frames rendered at a time; a multiple of the chorus's stride.
constexpr std::size_t kBlock = 4096;

// Places notes on the step grid. A note is rendered only while the mix is near it and freed once
// it is past, so a song never holds all its notes at once; the same note placed again while it is
// still kept (a drum on every beat) is not rendered again.
class Arranger {
  // Declared first: the buses' sizes are computed from them.
  int rate_;
  double stepFrames_;

 public:
  Arranger(int rate, float bpm)
      : rate_(rate), stepFrames_(static_cast<double>(rate) * 60.0 / bpm / 4.0) {}

  [[nodiscard]] std::size_t loopFrames() const {
    return static_cast<std::size_t>(std::llround(kBars * kStepsPerBar * stepFrames_));
  }
  [[nodiscard]] std::size_t frameAt(double step) const { return static_cast<std::size_t>(std::llround(step * stepFrames_)); }
  [[nodiscard]] float seconds(double steps) const { return static_cast<float>(steps * stepFrames_ / rate_); }
  [[nodiscard]] float stepSeconds() const { return seconds(1.0); }
  [[nodiscard]] int rate() const { return rate_; }

  void drum(Part kind, double step, float gain, float pan) {
    const int r = rate_;
    Sound& s = sound(kind, 0, 0.0, [&]() -> Sound {
      switch (kind) {
        case Part::Kick: return {ins::kickFrames(r), [r] { return ins::kick(r); }};
        case Part::Snare: return {ins::snareFrames(r), [r] { return ins::snare(r, 0x5EEDu); }};
        case Part::Hat: return {ins::hatFrames(r, 0.035f), [r] { return ins::hat(r, 0.035f, 0x4A7u); }};
        case Part::OpenHat: return {ins::hatFrames(r, 0.22f), [r] { return ins::hat(r, 0.22f, 0x0BE4u); }};
        default: return {ins::crashFrames(r), [r] { return ins::crash(r, 0xC4A5u); }};
      }
    });
    placeOn(kDry, s, frameAt(step), Pan(pan), gain);
  }

  // A pitched note into the mix; `echo` of its level also feeds the echo.
  void note(Part kind, const Note& n, float gain, float pan, double gate = 0.9, float echo = 0.0f) {
    place(notes(kind, n, gate), n, gain, pan, echo);
  }
  // A melody note.
  void solo(Part kind, const Note& n, float gain, float pan, double gate, float echo) {
    place(notes(kind, n, gate), n, gain, pan, echo);
  }
  // A pad note onto the pad bus, ducked by the pumping curve when there is one.
  void padNote(const Note& n, float gain, float pan, double gate) {
    placeOn(kPads, notes(Part::Pad, n, gate), frameAt(n.step), Pan(pan), gain);
  }
  // Loop frames [begin, begin + count) of the pad bus, interleaved stereo. The bus is never held
  // whole: a window is rendered from the pad notes when the chorus reads it.
  void renderPads(std::size_t begin, std::size_t count, float* out) {
    ready(kPads, begin, count);
    renderWindow(pads_, loopFrames(), begin, count, pump, out);
  }
  // Loop frames [begin, begin + count) of the notes that go straight into the mix, stereo.
  void renderDry(std::size_t begin, std::size_t count, float* out) {
    ready(kDry, begin, count);
    renderWindow(dry_, loopFrames(), begin, count, {}, out);
  }
  // The same of the echo's mono input.
  void renderSend(std::size_t begin, std::size_t count, float* out) {
    ready(kSend, begin, count);
    renderMonoWindow(send_, loopFrames(), begin, count, out);
  }
  // Frees the notes that do not sound around loop frame `at`, the end of the block just mixed: the
  // next block's pads reach back into this one, and a note due again within a few blocks (a drum
  // on every beat) is kept rather than rendered again.
  void movedPast(std::size_t at) {
    const std::size_t begin = at - std::min(at, kBlock), end = at + 4 * kBlock;
    for (auto& [key, s] : sounds_)
      if (!s.voice.samples.empty() && !s.soundsIn(begin, end, loopFrames())) s.voice = {};
  }
  // Frees every note once the clip is made.
  void releaseNotes() {
    dry_ = {};
    send_ = {};
    pads_ = {};
    sounds_ = {};
  }

  std::vector<float> pump;  // one beat of pad gain, or empty

 private:
  // A distinct note: how to render it, how long it is, and where it is placed.
  struct Sound {
    std::size_t frames;
    std::function<Voice()> render;
    Voice voice{};                    // empty while not needed
    std::vector<std::size_t> starts{};  // of every placement, in loop frames
    unsigned buses = 0;                 // the buses it is placed on, a bit each

    [[nodiscard]] bool soundsIn(std::size_t begin, std::size_t end, std::size_t loop) const {
      // A placement rings over [start, start + frames), past the loop end into its next rounds.
      if (loop == 0) return false;
      for (const std::size_t start : starts)
        for (std::size_t round = 0; begin + round * loop < start + frames; ++round)
          if (end + round * loop > start) return true;
      return false;
    }
  };

  Sound& sound(Part kind, int pitch, double steps, const std::function<Sound()>& make) {
    const std::uint64_t key = (static_cast<std::uint64_t>(kind) << 40) | (static_cast<std::uint64_t>(pitch & 0xff) << 32) |
                              static_cast<std::uint64_t>(std::llround(steps * 64.0));
    auto [it, fresh] = sounds_.try_emplace(key);
    if (fresh) it->second = make();
    return it->second;
  }
  Sound& notes(Part kind, const Note& n, double gate) {
    const float held = seconds(n.length * gate);
    const auto pitch = static_cast<float>(n.pitch);
    const int r = rate_;
    return sound(kind, n.pitch, n.length * gate, [&]() -> Sound {
      switch (kind) {
        case Part::Bass: return {ins::bassFrames(held, r), [=] { return ins::bass(pitch, held, r); }};
        case Part::Lead: return {ins::leadFrames(held, r), [=] { return ins::lead(pitch, held, r); }};
        case Part::Piano: return {ins::electricPianoFrames(held, r), [=] { return ins::electricPiano(pitch, held, r); }};
        case Part::Pluck: return {ins::pluckFrames(held, r), [=] { return ins::pluck(pitch, held, r); }};
        default: {
          const auto seed = static_cast<std::uint32_t>(n.pitch) * 2654435761u;
          return {ins::padFrames(held, r), [=] { return ins::pad(pitch, held, r, seed); }};
        }
      }
    });
  }
  void place(Sound& s, const Note& n, float gain, float pan, float echo) {
    // The echo's copy starts with the note itself: both buses share its placements' starts.
    if (echo > 0.0f) placeOn(kSend, s, frameAt(n.step), Pan(0.0f), gain * echo);
    placeOn(kDry, s, frameAt(n.step), Pan(pan), gain);
  }
  enum Bus : unsigned { kDry = 1, kSend = 2, kPads = 4 };
  void placeOn(Bus bus, Sound& s, std::size_t start, Pan pan, float gain) {
    (bus == kDry ? dry_ : bus == kSend ? send_ : pads_).push_back({&s.voice, start, pan, gain});
    if (s.starts.empty() || s.starts.back() != start) s.starts.push_back(start);
    s.buses |= bus;
  }
  // Renders the notes of `bus` that sound in loop frames [begin, begin + count) and are not held yet.
  void ready(Bus bus, std::size_t begin, std::size_t count) {
    for (auto& [key, s] : sounds_) {
      if ((s.buses & bus) && s.voice.samples.empty() && s.soundsIn(begin, begin + count, loopFrames())) {
        s.voice = s.render();
        if (s.voice.frames() != s.frames) throw std::logic_error("a note rendered to another length than planned");
      }
    }
  }

  // Keeps its elements in place, so the placements may point into them.
  std::unordered_map<std::uint64_t, Sound> sounds_;
  std::vector<Placement> dry_;   // in the order placed, which is the order each frame sums them
  std::vector<Placement> send_;  // into the echo
  std::vector<Placement> pads_;  // widened by a chorus before they join the mix
};

// Ping-pong echo of the send, darkened on every repeat, run through the loop a block at a time.
class Echo {
 public:
  Echo(Arranger& a, double delaySteps, float feedback, float gain)
      : a_(a),
        delay_(std::max<std::size_t>(1, a.frameAt(delaySteps))),
        feedback_(feedback),
        gain_(gain),
        left_(delay_, 0.0f),
        right_(delay_, 0.0f),
        send_(kBlock) {
    // Echoes still ringing at the loop point come from its last few seconds: running those first
    // (until the repeats have died down by 80 dB) puts them at the start of the loop.
    const std::size_t n = a.loopFrames();
    const auto repeats = static_cast<std::size_t>(std::ceil(std::log(1e-4f) / std::log(std::max(feedback, 0.01f))));
    const std::size_t preRoll = std::min(n, 2 * repeats * delay_);
    for (std::size_t from = n - preRoll; from < n; from += kBlock) {
      run(from, std::min(n, from + kBlock), nullptr);
      a.movedPast(std::min(n, from + kBlock));
    }
  }
  // Adds the echo of loop frames [from, to), the next ones in turn, to `out` (stereo, from `from`).
  void add(std::size_t from, std::size_t to, float* out) { run(from, to, out); }

 private:
  void run(std::size_t from, std::size_t to, float* out) {
    constexpr float kDamp = 0.35f;  // one-pole low-pass in the feedback path
    a_.renderSend(from, to - from, send_.data());
    for (std::size_t i = 0; i < to - from; ++i) {
      const float outL = left_[at_], outR = right_[at_];
      toneL_ += kDamp * (outL - toneL_);
      toneR_ += kDamp * (outR - toneR_);
      left_[at_] = send_[i] + toneR_ * feedback_;
      right_[at_] = toneL_ * feedback_;
      if (++at_ == delay_) at_ = 0;
      if (out) {
        out[2 * i] += outL * gain_;
        out[2 * i + 1] += outR * gain_;
      }
    }
  }

  Arranger& a_;
  std::size_t delay_;
  float feedback_, gain_;
  std::vector<float> left_, right_, send_;
  float toneL_ = 0.0f, toneR_ = 0.0f;
  std::size_t at_ = 0;
};

// Spreads the pads across the field: each side reads the pad bus through its own slowly wobbling
// delay, the two wobbles in opposite phase, so left and right never quite agree. The wobble makes
// a whole number of cycles per loop and reads wrap, so the loop point stays seamless.
class WidePads {
 public:
  WidePads(Arranger& a, float gain)
      : a_(a),
        n_(a.loopFrames()),
        rate_(static_cast<float>(a.rate())),
        gain_(gain),
        // The delay is whole frames plus a fraction: reads reach this far back.
        reach_(static_cast<std::size_t>((kBase[1] + kDepth) * rate_) + 2),
        step_(static_cast<std::uint32_t>(kCyclesPerLoop / static_cast<double>(n_) * kPhaseCycle)),
        window_(2 * (kBlock + reach_)) {}

  // Adds loop frames [from, to) (at most a block) to `out` (stereo, from `from`).
  void add(std::size_t from, std::size_t to, float* out) {
    if (n_ <= reach_) return;
    // Pad frames [from - reach, to); near the loop start the window begins with the loop's last frames.
    if (from >= reach_) {
      a_.renderPads(from - reach_, to - from + reach_, window_.data());
    } else {
      const std::size_t wrapped = reach_ - from;
      a_.renderPads(n_ - wrapped, wrapped, window_.data());
      a_.renderPads(0, to, window_.data() + 2 * wrapped);
    }
    for (std::size_t c = 0; c < 2; ++c) {
      const float base = kBase[c] * rate_, depth = kDepth * rate_;
      for (std::size_t at = from; at < to; at += kStride) {
        const std::uint32_t phase = (c == 0 ? 0u : 0x80000000u) + step_ * static_cast<std::uint32_t>(at);
        const float delay = base + depth * Sine::at(phase);
        const auto whole = static_cast<std::size_t>(delay);
        const float frac = delay - static_cast<float>(whole);
        // Frame i − delay lies between i − whole − 1 and i − whole: window index i + reach − from.
        const float* __restrict later = window_.data() + 2 * (at + reach_ - from - whole) + c;
        float* __restrict dst = out + 2 * (at - from) + c;
        const std::size_t count = std::min(to, at + kStride) - at;
        for (std::size_t k = 0; k < count; ++k)
          dst[2 * k] += gain_ * (later[2 * k] + (later[2 * k - 2] - later[2 * k]) * frac);
      }
    }
  }

 private:
  static constexpr float kBase[2] = {0.006f, 0.019f}, kDepth = 0.003f;  // seconds
  static constexpr double kCyclesPerLoop = 4.0;
  static constexpr std::size_t kStride = 32;  // the wobble is slow: its value is refreshed every few frames
  static_assert(kBlock % kStride == 0);

  Arranger& a_;
  std::size_t n_;
  float rate_, gain_;
  std::size_t reach_;
  std::uint32_t step_;
  std::vector<float> window_;
};

// One beat of pad gain that ducks on every beat, the pumping of dance music that locks the pads
// to the kick.
std::vector<float> pumpCurve(const Arranger& a, float depth) {
  std::vector<float> curve(a.frameAt(4.0));
  const float dt = 1.0f / static_cast<float>(a.rate());
  const std::size_t dip = std::max<std::size_t>(1, a.frameAt(0.03));
  for (std::size_t p = 0; p < curve.size(); ++p) {
    const float duck = p < dip ? static_cast<float>(p) / static_cast<float>(dip)
                               : std::exp(-static_cast<float>(p - dip) * dt / 0.11f);
    curve[p] = 1.0f - depth * duck;
  }
  return curve;
}

struct Effects {
  float wide;        // level of the widened pads
  double echoDelay;  // in steps
  float feedback;
  float echoGain;
};

// Renders the whole loop a block at a time: the notes, the widened pads, then the echo, the order
// in which each frame sums them. Calls `take(samples, frames)` for each block in turn.
// `echo` arrives primed with the loop's end.
template <typename Take>
void mixLoop(Arranger& a, const Effects& fx, Echo echo, Take take) {
  const std::size_t n = a.loopFrames();
  WidePads pads(a, fx.wide);
  std::vector<float> block(2 * kBlock);
  for (std::size_t from = 0; from < n; from += kBlock) {
    const std::size_t to = std::min(n, from + kBlock);
    a.renderDry(from, to - from, block.data());
    pads.add(from, to, block.data());
    echo.add(from, to, block.data());
    take(static_cast<const float*>(block.data()), to - from);
    a.movedPast(to);
  }
}

// Glues the mix with a soft saturation that lifts the quieter parts, then sets the level. The
// saturation is monotonic, so the loudest sample stays the loudest: one pass finds it, the next
// writes the clip.
engine::ClipPtr master(Arranger& a, const char* name, const Effects& fx) {
  // Priming the echo is half a loop's work for the slow songs: it is done once for both passes.
  const Echo primed(a, fx.echoDelay, fx.feedback, fx.echoGain);
  float loudest = 0.0f;
  mixLoop(a, fx, primed, [&](const float* s, std::size_t frames) {
    // Written without std::max so it vectorises (no NaN ordering to keep).
    for (std::size_t i = 0; i < 2 * frames; ++i) {
      const float m = std::fabs(s[i]);
      loudest = m > loudest ? m : loudest;
    }
  });
  constexpr float kDrive = 1.3f;
  const float in = loudest > 0.0f ? kDrive / loudest : 0.0f;
  const float out = kMusicPeak / softClip(kDrive);
  std::vector<std::int16_t> pcm(2 * a.loopFrames());
  std::int16_t* to = pcm.data();
  mixLoop(a, fx, primed, [&](const float* s, std::size_t frames) {
    to = std::transform(s, s + 2 * frames, to, [=](float x) { return engine::AudioClip::toPcm(softClip(x * in) * out); });
  });
  a.releaseNotes();
  return engine::AudioClip::fromPcm(name, 2, a.rate(), std::move(pcm));
}

void placePads(Arranger& a, const std::array<Chord, kBars>& chords, float gain) {
  for (int bar = 0; bar < kBars; ++bar) {
    const auto& v = chords[static_cast<std::size_t>(bar)].voicing;
    const std::array<float, 3> pans{-0.7f, 0.0f, 0.7f};
    for (std::size_t i = 0; i < 3; ++i)
      a.padNote({bar * kStepsPerBar, kStepsPerBar, v[i]}, gain, pans[i], 0.94);
  }
}

void placeMelody(Arranger& a, Part voice, const std::vector<Note>& melody, float gain, float echo) {
  for (const Note& n : melody) a.solo(voice, n, gain, 0.05f, 0.9, echo);
}

// ---- IntroLoop: the menu ------------------------------------------------------------------------

engine::ClipPtr introLoop(int rate) {
  Arranger a(rate, 100.0f);
  // Am F C G Am F C E: the E major of the last bar leads back into the A minor of the first.
  const std::array<Chord, kBars> chords{{{45, {57, 60, 64}},
                                         {41, {57, 60, 65}},
                                         {48, {55, 60, 64}},
                                         {43, {55, 59, 62}},
                                         {45, {57, 60, 64}},
                                         {41, {57, 60, 65}},
                                         {48, {55, 60, 64}},
                                         {40, {56, 59, 64}}}};
  const std::vector<Note> melody{
      {0, 2, 69},   {2, 2, 72},   {4, 6, 76},   {10, 2, 74},  {12, 4, 72},                 // Am
      {16, 6, 77},  {22, 2, 76},  {24, 8, 72},                                             // F
      {32, 2, 76},  {34, 4, 79},  {38, 2, 76},  {40, 4, 74},  {44, 4, 72},                 // C
      {48, 6, 74},  {54, 2, 71},  {56, 8, 67},                                             // G
      {64, 2, 69},  {66, 2, 72},  {68, 6, 76},  {74, 2, 79},  {76, 4, 81},                 // Am
      {80, 4, 81},  {84, 2, 79},  {86, 2, 77},  {88, 4, 76},  {92, 4, 72},                 // F
      {96, 4, 76},  {100, 2, 74}, {102, 2, 72}, {104, 4, 67}, {108, 4, 72},                // C
      {112, 6, 71}, {118, 2, 68}, {120, 4, 71}, {124, 4, 76}};                             // E

  placePads(a, chords, 0.14f);
  placeMelody(a, Part::Piano, melody, 0.5f, 0.35f);

  for (int bar = 0; bar < kBars; ++bar) {
    const int base = bar * kStepsPerBar;
    const Chord& c = chords[static_cast<std::size_t>(bar)];
    // Bass: a long root, a push into the fifth, and an octave pickup.
    const std::array<Note, 5> bass{{{base, 6, c.root},
                                    {base + 6, 2, c.root},
                                    {base + 8, 4, c.root + 7},
                                    {base + 12, 2, c.root},
                                    {base + 14, 2, c.root + 12}}};
    for (const Note& n : bass) a.note(Part::Bass, n, 0.36f, 0.0f, 0.85);

    // Arpeggio in eighths an octave above the pad, echoed.
    const auto& v = c.voicing;
    const std::array<int, 8> arp{v[0], v[2], v[1], v[2], v[0] + 12, v[2], v[1], v[2]};
    for (int i = 0; i < 8; ++i)
      a.note(Part::Pluck, {base + 2 * i, 2, arp[static_cast<std::size_t>(i)] + 12}, i % 2 ? 0.08f : 0.11f,
             i % 2 ? 0.45f : -0.5f, 0.6, 0.6f);

    // Drums: laid back, kick on one and three with a syncopated push.
    a.drum(Part::Kick, base, 0.6f, 0.0f);
    a.drum(Part::Kick, base + 8, 0.52f, 0.0f);
    a.drum(Part::Kick, base + 11, 0.34f, 0.0f);
    a.drum(Part::Snare, base + 4, 0.38f, 0.0f);
    a.drum(Part::Snare, base + 12, 0.38f, 0.0f);
    for (int i = 0; i < 8; ++i) {
      const bool open = i == 7 && bar % 2 == 1;
      a.drum(open ? Part::OpenHat : Part::Hat, base + 2 * i, open ? 0.12f : (i % 2 ? 0.16f : 0.1f), i % 2 ? 0.45f : -0.2f);
    }
  }
  a.drum(Part::Crash, 0, 0.14f, -0.2f);
  // A short fill leads back to the top.
  a.drum(Part::Snare, 7 * kStepsPerBar + 14, 0.22f, 0.0f);
  a.drum(Part::Snare, 7 * kStepsPerBar + 15, 0.3f, 0.0f);

  return master(a, "IntroLoop", {.wide = 1.0f, .echoDelay = 3.0, .feedback = 0.4f, .echoGain = 0.7f});
}

// ---- GameLoop: the run --------------------------------------------------------------------------

engine::ClipPtr gameLoop(int rate) {
  Arranger a(rate, 140.0f);
  // Dm Bb F C Dm Bb F A: the A major turns back to D minor at the loop point.
  const std::array<Chord, kBars> chords{{{38, {57, 62, 65}},
                                         {34, {58, 62, 65}},
                                         {41, {57, 60, 65}},
                                         {36, {55, 60, 64}},
                                         {38, {57, 62, 65}},
                                         {34, {58, 62, 65}},
                                         {41, {57, 60, 65}},
                                         {33, {57, 61, 64}}}};
  const std::vector<Note> melody{
      {0, 3, 74},   {3, 1, 69},   {4, 2, 74},   {6, 2, 77},   {8, 4, 81},   {12, 2, 79},  {14, 2, 77},  // Dm
      {16, 3, 77},  {19, 3, 74},  {22, 2, 70},  {24, 8, 74},                                            // Bb
      {32, 3, 72},  {35, 3, 77},  {38, 2, 81},  {40, 4, 84},  {44, 2, 81},  {46, 2, 79},                // F
      {48, 4, 79},  {52, 4, 76},  {56, 8, 79},                                                          // C
      {64, 3, 74},  {67, 1, 69},  {68, 2, 74},  {70, 2, 77},  {72, 4, 81},  {76, 2, 82},  {78, 2, 81},  // Dm
      {80, 3, 79},  {83, 3, 77},  {86, 2, 74},  {88, 8, 77},                                            // Bb
      {96, 3, 84},  {99, 3, 81},  {102, 2, 77}, {104, 2, 81}, {106, 2, 79}, {108, 2, 77}, {110, 2, 76}, // F
      {112, 4, 76}, {116, 4, 73}, {120, 4, 76}, {124, 4, 69}};                                          // A

  a.pump = pumpCurve(a, 0.45f);
  placePads(a, chords, 0.15f);
  placeMelody(a, Part::Lead, melody, 0.4f, 0.4f);

  for (int bar = 0; bar < kBars; ++bar) {
    const int base = bar * kStepsPerBar;
    const Chord& c = chords[static_cast<std::size_t>(bar)];
    // Bass: driving eighths with octave jumps, an octave above the chord root so a phone plays it.
    const std::array<int, 8> octave{12, 12, 24, 12, 12, 24, 12, 24};
    for (int i = 0; i < 8; ++i)
      a.note(Part::Bass, {base + 2 * i, 2, c.root + octave[static_cast<std::size_t>(i)]}, i % 2 ? 0.3f : 0.36f, 0.0f, 0.7);

    // Sixteenth arpeggio, echoed.
    const auto& v = c.voicing;
    const std::array<int, 4> arp{v[0], v[1], v[2], v[0] + 12};
    for (int i = 0; i < 16; ++i)
      a.note(Part::Pluck, {base + i, 1, arp[static_cast<std::size_t>(i % 4)] + 12}, i % 4 == 0 ? 0.09f : 0.06f,
             i % 2 ? 0.5f : -0.55f, 0.7, 0.6f);

    // Drums: four on the floor, backbeat, sixteenth hats with open hats on the off-beats.
    for (int beat = 0; beat < 4; ++beat) a.drum(Part::Kick, base + 4 * beat, 0.56f, 0.0f);
    a.drum(Part::Snare, base + 4, 0.5f, 0.0f);
    a.drum(Part::Snare, base + 12, 0.5f, 0.0f);
    for (int i = 0; i < 16; ++i) {
      if (i % 4 == 2) {
        a.drum(Part::OpenHat, base + i, 0.1f, 0.45f);
      } else {
        a.drum(Part::Hat, base + i, i % 2 ? 0.07f : 0.11f, i % 2 ? -0.4f : 0.2f);
      }
    }
  }
  a.drum(Part::Crash, 0, 0.2f, -0.25f);
  a.drum(Part::Crash, 4 * kStepsPerBar, 0.16f, 0.25f);
  // Snare roll into the loop point.
  for (int i = 0; i < 4; ++i) a.drum(Part::Snare, 7 * kStepsPerBar + 12 + i, 0.22f + 0.08f * static_cast<float>(i), 0.0f);

  return master(a, "GameLoop", {.wide = 1.0f, .echoDelay = 3.0, .feedback = 0.3f, .echoGain = 0.75f});
}

}  // namespace

engine::ClipPtr makeIntroLoop(int rate) { return introLoop(rate); }
engine::ClipPtr makeGameLoop(int rate) { return gameLoop(rate); }

}  // namespace scene
