/*
 * Turns frames into a compact stream of tagged records and back, and wraps that stream in a
 * checksummed file. FrameEncoder and FrameDecoder each keep the current frame time, and both must
 * update it by the same rules, because most time changes are stored as differences. In the stream,
 * input records pile up until a record that delivers a frame takes them. encodeFile and decodeFile
 * must visit the fields in the same order. Reading goes through Reader, which remembers its first
 * failure, so callers may read several fields and check once afterwards.
 */
#include "replay/replay.h"

// CRC-32 from zlib.
#include <zlib.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace replay {
namespace {

constexpr char kMagic[4] = {'K', 'R', 'P', 'L'};
// putString cuts at this length and Reader::string refuses anything longer, so the two must stay
// in step.
constexpr std::size_t kMaxString = 4096;
constexpr std::uint64_t kMaxItems = 1024;  // of any list in one frame or in the header
constexpr std::uint64_t kMaxCrashes = 1u << 20;
constexpr std::uint64_t kMaxGhostSamples = 1u << 22;

// The numbers are written to the file, so changing one changes the format. Only kFrames and
// kStepMicros deliver a frame; kEnd closes the stream, and the others add to the frame that comes
// next.
enum Op : std::uint8_t {
  kEnd = 0,
  kFrames = 1,     // varint n: n frames; the first takes the inputs written since the last one
  kDtBits = 2,     // u32: the frame time's float bits
  kDtMicros = 3,   // zigzag varint: change of the frame time in whole microseconds
  kPointer = 4,    // down, zigzag id, x, y
  kKey = 5,        // zigzag code, down
  kAxis = 6,       // name, value
  kAxisClear = 7,  // name
  kTouches = 8,    // count, then finger, phase, x, y each
  kAcceleration = 9,
  kScreen = 10,    // width, height, has accelerometer
  kHostMessage = 11,  // object, method, has arg, [arg]
  kHostAnswer = 12,   // method, answer
  kAppEvent = 14,     // one engine::AppEvent
  kStepMicros = 13,   // zigzag varint: the frame time changes by this many microseconds, then one frame
};

// --- Writing ---------------------------------------------------------------------------------

void putByte(std::vector<std::uint8_t>& out, std::uint8_t b) { out.push_back(b); }
// Seven bits a byte, lowest first, with the high bit set on all but the last. 300 becomes 0xAC
// 0x02, and zero still takes one byte.
void putVar(std::vector<std::uint8_t>& out, std::uint64_t v) {
  while (v >= 0x80) {
    out.push_back(static_cast<std::uint8_t>(v | 0x80));
    v >>= 7;
  }
  out.push_back(static_cast<std::uint8_t>(v));
}
// Folds the sign into the lowest bit so that small negative numbers stay short as varints: 0, -1,
// 1, -2 become 0, 1, 2, 3. The shift by 63 yields all ones for a negative number and zero
// otherwise.
std::uint64_t zigzag(std::int64_t v) { return (static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63); }
std::int64_t unzigzag(std::uint64_t v) { return static_cast<std::int64_t>(v >> 1) ^ -static_cast<std::int64_t>(v & 1); }
void putSigned(std::vector<std::uint8_t>& out, std::int64_t v) { putVar(out, zigzag(v)); }
// Written byte by byte, so the layout does not depend on the machine's byte order.
void putU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void putFloat(std::vector<std::uint8_t>& out, float f) { putU32(out, std::bit_cast<std::uint32_t>(f)); }
void putString(std::vector<std::uint8_t>& out, std::string_view s) {
  // The cut counts bytes, not characters, and the length written is the one after the cut.
  const std::size_t n = std::min(s.size(), kMaxString);
  putVar(out, n);
  out.insert(out.end(), s.begin(), s.begin() + static_cast<std::ptrdiff_t>(n));
}

// The frame time in whole microseconds, when it is exactly that (the window's frames).
std::int64_t wholeMicros(float dt) {
  // The negated test also turns away NaN. The limit of 1000 seconds is the decoder's 1'000'000'000
  // microseconds, and it keeps the rounded value within a 32-bit long.
  if (!(dt >= 0.0f) || dt > 1000.0f) return -1;
  const auto us = static_cast<std::int64_t>(std::lround(static_cast<double>(dt) * 1e6));
  // Accepts the time only if the decoder's own formula gives back the same bits. A time made as
  // 16667 * 1e-6f passes; 1/60 also rounds to 16667 but has other bits, so it gives -1 and is
  // stored whole.
  return std::bit_cast<std::uint32_t>(static_cast<float>(us) * 1e-6f) == std::bit_cast<std::uint32_t>(dt) ? us : -1;
}

// --- Reading ---------------------------------------------------------------------------------

class Reader {
 public:
  // `at` must not lie past the end of the data, since left() subtracts without a sign.
  explicit Reader(std::span<const std::uint8_t> data, std::size_t at = 0) : data_(data), at_(at) {}
  [[nodiscard]] std::size_t left() const { return data_.size() - at_; }
  [[nodiscard]] std::size_t at() const { return at_; }
  [[nodiscard]] bool failed() const { return failed_; }
  const std::string& error() const { return error_; }
  void fail(std::string message) {
    // The first message is kept, because later failures usually follow from it.
    if (!failed_) error_ = std::move(message);
    failed_ = true;
  }

  std::uint8_t byte() {
    if (left() < 1) return truncated(), 0;
    return data_[at_++];
  }
  std::uint64_t var() {
    std::uint64_t v = 0;
    // Shifts 0 to 63 allow ten bytes, enough for 64 bits; a tenth byte that still asks for another
    // is refused.
    for (int shift = 0; shift < 64; shift += 7) {
      if (left() < 1) return truncated(), 0;
      const std::uint8_t b = data_[at_++];
      v |= static_cast<std::uint64_t>(b & 0x7F) << shift;
      if (!(b & 0x80)) return v;
    }
    fail("a number runs past 64 bits");
    return 0;
  }
  std::int64_t signedVar() { return unzigzag(var()); }
  std::uint32_t u32() {
    if (left() < 4) return truncated(), 0;
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(data_[at_++]) << (8 * i);
    return v;
  }
  float f32() { return std::bit_cast<float>(u32()); }
  // A count that must not exceed `limit` nor the bytes left (each item takes at least one).
  std::uint64_t count(std::uint64_t limit, const char* what) {
    const std::uint64_t n = var();
    // Zero on failure means that a loop or a reserve based on the count does nothing.
    if (failed_) return 0;
    if (n > limit || n > left()) {
      fail("a length field says " + std::to_string(n) + " " + what + ", more than the file can hold");
      return 0;
    }
    return n;
  }
  std::string string(const char* what) {
    const std::uint64_t n = var();
    if (failed_) return {};
    // The length is compared with what is left before anything is added to at_, so a huge value
    // can neither wrap the position nor cause a large allocation.
    if (n > kMaxString || n > left()) {
      fail(std::string("a length field says ") + std::to_string(n) + " bytes of " + what +
           ", more than the file can hold");
      return {};
    }
    std::string s(reinterpret_cast<const char*>(data_.data() + at_), n);
    at_ += n;
    return s;
  }
  bool flag() {
    const std::uint8_t b = byte();
    if (b > 1) fail("a yes/no field holds " + std::to_string(b));
    return b == 1;
  }

 private:
  void truncated() { fail("the file ends early (truncated)"); }
  std::span<const std::uint8_t> data_;
  std::size_t at_;
  bool failed_ = false;
  std::string error_;
};

}  // namespace

// --- Frames ----------------------------------------------------------------------------------

void FrameInputs::clear() {
  dt = 0.0f;
  pointers.clear();
  keys.clear();
  axes.clear();
  // The acceleration and screen values keep their old contents; they mean something only while
  // their flags are set.
  touchesChanged = accelerationChanged = screenChanged = false;
  touches.clear();
  host.clear();
  appEvents.clear();
}

bool FrameInputs::empty() const {
  // The flag is tested and not the touch list, because a changed but empty list is an input too:
  // the last finger was lifted. The frame time does not count as input.
  return pointers.empty() && keys.empty() && axes.empty() && !touchesChanged && !accelerationChanged &&
         !screenChanged && host.empty() && appEvents.empty();
}

// Takes the target and the run as arguments and leaves the encoder alone, so that streamInto can
// finish a copy while recording goes on.
void FrameEncoder::flushRun(std::vector<std::uint8_t>& out, std::int64_t run) const {
  if (run <= 0) return;
  putByte(out, kFrames);
  putVar(out, static_cast<std::uint64_t>(run));
}

void FrameEncoder::append(const FrameInputs& f) {
  const auto bits = std::bit_cast<std::uint32_t>(f.dt);
  // The first frame always counts as changed, so its time is written. As dtMicros_ starts at -1,
  // that time goes out as full bits, which gives later differences a base.
  const bool dtChanged = frames_ == 0 || bits != dtBits_;
  ++frames_;
  if (!dtChanged && f.empty()) {
    ++pendingRun_;
    return;
  }
  // The waiting run has to go out before this frame's records; otherwise the decoder would give
  // these inputs to the first frame of that run.
  flushRun(bytes_, pendingRun_);
  pendingRun_ = 0;
  // The window's common frame: no input, a slightly different time; one record ends it.
  if (const std::int64_t us = wholeMicros(f.dt); dtChanged && f.empty() && us >= 0 && dtMicros_ >= 0) {
    // Going from 16667 to 16650 microseconds stores -17, which is 33 after zigzag: two bytes for
    // the whole frame. The record delivers the frame itself, so pendingRun_ stays at zero.
    putByte(bytes_, kStepMicros);
    putSigned(bytes_, us - dtMicros_);
    dtBits_ = bits;
    dtMicros_ = us;
    return;
  }
  if (dtChanged) {
    const std::int64_t us = wholeMicros(f.dt);
    // A difference needs whole microseconds on both sides; if either time lacks them, the full
    // bits are written.
    if (us >= 0 && dtMicros_ >= 0) {
      putByte(bytes_, kDtMicros);
      putSigned(bytes_, us - dtMicros_);
    } else {
      putByte(bytes_, kDtBits);
      putU32(bytes_, bits);
    }
    dtBits_ = bits;
    // This may be -1, which makes the next time change use full bits as well.
    dtMicros_ = us;
  }
  // The order within each list is kept. The order between kinds is not, as FrameInputs does not
  // hold it.
  for (std::uint8_t e : f.appEvents) {
    putByte(bytes_, kAppEvent);
    putByte(bytes_, e);
  }
  for (const PointerInput& p : f.pointers) {
    putByte(bytes_, kPointer);
    putByte(bytes_, p.down ? 1 : 0);
    putSigned(bytes_, p.id);
    putFloat(bytes_, p.x);
    putFloat(bytes_, p.y);
  }
  for (const KeyInput& k : f.keys) {
    putByte(bytes_, kKey);
    putSigned(bytes_, k.code);
    putByte(bytes_, k.down ? 1 : 0);
  }
  for (const AxisInput& a : f.axes) {
    putByte(bytes_, a.cleared ? kAxisClear : kAxis);
    putString(bytes_, a.name);
    if (!a.cleared) putFloat(bytes_, a.value);
  }
  if (f.touchesChanged) {
    putByte(bytes_, kTouches);
    putVar(bytes_, f.touches.size());
    for (const TouchInput& t : f.touches) {
      putSigned(bytes_, t.finger);
      putByte(bytes_, t.phase);
      putFloat(bytes_, t.x);
      putFloat(bytes_, t.y);
    }
  }
  if (f.accelerationChanged) {
    putByte(bytes_, kAcceleration);
    for (float c : f.acceleration) putFloat(bytes_, c);
  }
  if (f.screenChanged) {
    putByte(bytes_, kScreen);
    putSigned(bytes_, f.screenWidth);
    putSigned(bytes_, f.screenHeight);
    putByte(bytes_, f.hasAccelerometer ? 1 : 0);
  }
  for (const engine::HostInput& h : f.host) {
    if (h.kind == engine::HostInput::Kind::Message) {
      putByte(bytes_, kHostMessage);
      putString(bytes_, h.object);
      putString(bytes_, h.method);
      // The flag tells a message without an argument from one whose argument is an empty string.
      putByte(bytes_, h.arg ? 1 : 0);
      if (h.arg) putString(bytes_, *h.arg);
    } else {
      putByte(bytes_, kHostAnswer);
      putString(bytes_, h.method);
      putByte(bytes_, h.answer ? 1 : 0);
    }
  }
  // This frame opens a new run that is written later, with the quiet frames after it counted in. A
  // key press followed by nine quiet frames becomes one kKey record and then kFrames 10.
  pendingRun_ = 1;
}

std::vector<std::uint8_t> FrameEncoder::stream() const {
  std::vector<std::uint8_t> out;
  streamInto(out);
  return out;
}

void FrameEncoder::streamInto(std::vector<std::uint8_t>& out) const {
  // The pending run and the end mark take at most 11 bytes. When it must grow, `out` takes room
  // for as much as the encoder holds room for, so the next copies fit as well.
  const std::size_t needed = bytes_.size() + 16;
  if (out.capacity() < needed) out.reserve(std::max(needed, bytes_.capacity()));
  // Run and end mark go onto the copy only, so bytes_ stays open for the next append.
  out.assign(bytes_.begin(), bytes_.end());
  flushRun(out, pendingRun_);
  putByte(out, kEnd);
}

bool FrameDecoder::next(FrameInputs& f, std::string& error) {
  error.clear();
  f.clear();
  // The rest of a run needs no reading: these frames have the current time and no inputs.
  if (runLeft_ > 0) {
    --runLeft_;
    f.dt = std::bit_cast<float>(dtBits_);
    return true;
  }
  // The error was cleared above, so a failure's message must be taken from the call that reported
  // it; later calls return false with an empty error.
  if (ended_) return false;
  Reader r(data_, at_);
  auto tooMany = [&](const auto& list, const char* what) {
    // Checked before an item is added. The failure does not leave the switch at once, but it ends
    // the loop after the current record.
    if (list.size() >= kMaxItems) r.fail(std::string("a frame holds more than 1024 ") + what);
  };
  while (!r.failed()) {
    const std::uint8_t op = r.byte();
    // Running out of bytes before kEnd is an error, so a stream cut between two records is
    // noticed.
    if (r.failed()) break;
    switch (op) {
      case kEnd:
        // Inputs belong to the frame delivered after them, so inputs directly before the end mark
        // have no owner.
        if (!f.empty()) r.fail("the stream ends with inputs for no frame");
        ended_ = true;
        at_ = r.at();
        error = r.error();
        return false;
      case kFrames: {
        const std::uint64_t n = r.var();
        if (r.failed()) break;
        // A run of zero has no frame to return, and the upper bound keeps the count within a
        // signed 64-bit number.
        if (n == 0 || n > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
          r.fail("a run of " + std::to_string(n) + " frames");
          break;
        }
        // This call returns the run's first frame along with the inputs read so far. For a run of
        // 10, the next nine calls are served from runLeft_.
        runLeft_ = static_cast<std::int64_t>(n - 1);
        f.dt = std::bit_cast<float>(dtBits_);
        at_ = r.at();
        return true;
      }
      case kDtBits:
        dtBits_ = r.u32();
        dtMicros_ = wholeMicros(std::bit_cast<float>(dtBits_));
        break;
      case kDtMicros:
      case kStepMicros: {
        const std::int64_t us = dtMicros_ + r.signedVar();
        if (r.failed()) break;
        if (dtMicros_ < 0 || us < 0 || us > 1'000'000'000) {
          r.fail("a frame time change with no whole-microsecond time before it");
          break;
        }
        dtMicros_ = us;
        // The same formula that wholeMicros checked against, so the recorded frame time returns
        // bit for bit. Changing one means changing the other.
        dtBits_ = std::bit_cast<std::uint32_t>(static_cast<float>(us) * 1e-6f);
        if (op == kStepMicros) {
          f.dt = std::bit_cast<float>(dtBits_);
          at_ = r.at();
          return true;
        }
        break;
      }
      case kAppEvent: {
        tooMany(f.appEvents, "focus changes");
        const std::uint8_t e = r.byte();
        if (e > 3) r.fail("an unknown focus change " + std::to_string(e));
        f.appEvents.push_back(e);
        break;
      }
      case kPointer: {
        tooMany(f.pointers, "pointer presses");
        PointerInput p;
        p.down = r.flag();
        p.id = static_cast<int>(r.signedVar());
        p.x = r.f32();
        p.y = r.f32();
        f.pointers.push_back(p);
        break;
      }
      case kKey: {
        tooMany(f.keys, "key changes");
        KeyInput k;
        k.code = static_cast<int>(r.signedVar());
        k.down = r.flag();
        f.keys.push_back(k);
        break;
      }
      case kAxis:
      case kAxisClear: {
        tooMany(f.axes, "axis changes");
        AxisInput a;
        a.name = r.string("an axis name");
        a.cleared = op == kAxisClear;
        // A cleared axis carries no value in the stream, so reading one here would consume the
        // next record.
        if (!a.cleared) a.value = r.f32();
        f.axes.push_back(std::move(a));
        break;
      }
      case kTouches: {
        const std::uint64_t n = r.count(16, "touches");
        f.touchesChanged = true;
        // The record holds the full touch list, so it replaces what was there and does not add to
        // it.
        f.touches.clear();
        for (std::uint64_t i = 0; i < n && !r.failed(); ++i) {
          TouchInput t;
          t.finger = static_cast<int>(r.signedVar());
          t.phase = r.byte();
          t.x = r.f32();
          t.y = r.f32();
          f.touches.push_back(t);
        }
        break;
      }
      case kAcceleration:
        f.accelerationChanged = true;
        for (float& c : f.acceleration) c = r.f32();
        break;
      case kScreen:
        f.screenChanged = true;
        f.screenWidth = static_cast<int>(r.signedVar());
        f.screenHeight = static_cast<int>(r.signedVar());
        f.hasAccelerometer = r.flag();
        break;
      case kHostMessage: {
        tooMany(f.host, "host inputs");
        engine::HostInput h;
        h.kind = engine::HostInput::Kind::Message;
        h.object = r.string("a host message's object");
        h.method = r.string("a host message's method");
        if (r.flag()) h.arg = r.string("a host message's argument");
        f.host.push_back(std::move(h));
        break;
      }
      case kHostAnswer: {
        tooMany(f.host, "host inputs");
        engine::HostInput h;
        h.kind = engine::HostInput::Kind::Answer;
        h.method = r.string("a host answer's method");
        h.answer = r.flag();
        f.host.push_back(std::move(h));
        break;
      }
      // Records carry no length, so an unknown one cannot be skipped and reading has to stop.
      default: r.fail("an unknown record " + std::to_string(op) + " in the frames"); break;
    }
  }
  // Only failures get here. `f` may hold part of a frame and should not be used.
  error = r.error();
  ended_ = true;
  return false;
}

// --- Files -----------------------------------------------------------------------------------

std::vector<std::uint8_t> encodeFile(const Header& h, std::span<const std::uint8_t> stream, const Outcome& o,
                                     const GhostTrack& ghost) {
  std::vector<std::uint8_t> out;
  out.reserve(stream.size() + 256 + h.store.size() * 32 + o.crashes.size() * 12);
  for (char c : kMagic) putByte(out, static_cast<std::uint8_t>(c));
  out.push_back(static_cast<std::uint8_t>(kFormatVersion & 0xFF));
  out.push_back(static_cast<std::uint8_t>(kFormatVersion >> 8));
  putU32(out, static_cast<std::uint32_t>(h.levelHash));
  putU32(out, static_cast<std::uint32_t>(h.levelHash >> 32));
  putU32(out, h.seed);
  putByte(out, h.autoplay ? 1 : 0);
  putString(out, h.platform);
  // The count and the loop below use the same limit, so a longer store is cut without the two
  // disagreeing.
  putVar(out, std::min<std::size_t>(h.store.size(), kMaxItems));
  for (std::size_t i = 0; i < h.store.size() && i < kMaxItems; ++i) {
    const StoreValue& v = h.store[i];
    putString(out, v.key);
    // The variant's index is the type tag: 0 integer, 1 float, 2 text. Reordering the variant's
    // types would change the format and break the switch in decodeFile.
    putByte(out, static_cast<std::uint8_t>(v.value.index()));
    if (const auto* n = std::get_if<std::int32_t>(&v.value)) putSigned(out, *n);
    else if (const auto* f = std::get_if<float>(&v.value)) putFloat(out, *f);
    else putString(out, std::get<std::string>(v.value));
  }
  putVar(out, stream.size());
  out.insert(out.end(), stream.begin(), stream.end());
  putVar(out, static_cast<std::uint64_t>(o.frames));
  putFloat(out, o.distance);
  putSigned(out, o.crystals);
  putVar(out, o.crashes.size());
  for (const Crash& c : o.crashes) {
    putVar(out, static_cast<std::uint64_t>(c.frame));
    putFloat(out, c.distance);
    putSigned(out, c.crystals);
  }
  putVar(out, static_cast<std::uint64_t>(std::max<std::int64_t>(o.lastRunStart, 0)));
  // The ghost's angles as steps between neighbours: a few bits a metre.
  putVar(out, ghost.samples().size());
  std::uint16_t last = 0;
  for (std::uint16_t a : ghost.samples()) {
    // Steps wrap at 16 bits, so crossing the end of the range stays short: from 65530 to 4 is
    // stored as 10, and decoding adds 10 to 65530 and wraps back to 4.
    putSigned(out, static_cast<std::int16_t>(static_cast<std::uint16_t>(a - last)));
    last = a;
  }
  // Must be written last, as it covers every byte before it.
  putU32(out, static_cast<std::uint32_t>(crc32(0L, out.data(), static_cast<uInt>(out.size()))));
  return out;
}

std::variant<ReplayFile, ReadError> decodeFile(std::span<const std::uint8_t> bytes) {
  auto damaged = [](std::string m) { return ReadError{Refusal::Damaged, std::move(m)}; };
  if (bytes.size() > kMaxFileBytes) return damaged("the file is larger than any replay (over 64 MB)");
  // Ten bytes are the mark, the version and the checksum with nothing in between. Having at least
  // that many keeps the fixed offsets below inside the data.
  if (bytes.size() < 10 || std::memcmp(bytes.data(), kMagic, 4) != 0)
    return damaged(bytes.size() < 4 ? "the file is too short to be a replay" : "not a replay file (no KRPL mark)");
  // The version is judged before the checksum, so a file in another format is reported as foreign
  // and not as damaged.
  const unsigned version = bytes[4] | (bytes[5] << 8);
  if (version != kFormatVersion)
    return ReadError{Refusal::Foreign, "the replay has format version " + std::to_string(version) +
                                           "; this build plays version " + std::to_string(kFormatVersion)};
  const std::size_t body = bytes.size() - 4;
  Reader tail(bytes, body);
  const std::uint32_t stored = tail.u32();
  if (crc32(0L, bytes.data(), static_cast<uInt>(body)) != stored)
    return damaged("the checksum does not match: the file was altered or cut short");

  ReplayFile file;
  // The readers are given the data without its last four bytes, so no field can run into the
  // checksum. Reading starts after the mark and the version.
  Reader r(bytes.first(body), 6);
  const std::uint64_t lo = r.u32(), hi = r.u32();
  file.header.levelHash = lo | (hi << 32);
  file.header.seed = r.u32();
  file.header.autoplay = r.flag();
  file.header.platform = r.string("the platform name");
  const std::uint64_t entries = r.count(kMaxItems, "saved values");
  for (std::uint64_t i = 0; i < entries && !r.failed(); ++i) {
    StoreValue v;
    v.key = r.string("a saved key");
    switch (r.byte()) {
      case 0: v.value = static_cast<std::int32_t>(r.signedVar()); break;
      case 1: v.value = r.f32(); break;
      case 2: v.value = r.string("a saved text"); break;
      default: r.fail("a saved value of an unknown type");
    }
    file.header.store.push_back(std::move(v));
  }
  const std::uint64_t streamBytes = r.var();
  // Has to be checked before streamBytes is added to a position; the copy below and the second
  // reader both rely on it.
  if (!r.failed() && streamBytes > r.left())
    r.fail("a length field says " + std::to_string(streamBytes) + " bytes of frames, more than the file holds");
  if (r.failed()) return damaged(r.error());
  file.stream.assign(bytes.begin() + static_cast<std::ptrdiff_t>(r.at()),
                     bytes.begin() + static_cast<std::ptrdiff_t>(r.at() + streamBytes));
  Reader o(bytes.first(body), r.at() + streamBytes);
  file.outcome.frames = static_cast<std::int64_t>(o.var());
  file.outcome.distance = o.f32();
  file.outcome.crystals = static_cast<std::int32_t>(o.signedVar());
  const std::uint64_t crashes = o.count(kMaxCrashes, "crashes");
  for (std::uint64_t i = 0; i < crashes && !o.failed(); ++i) {
    Crash c;
    c.frame = static_cast<std::int64_t>(o.var());
    c.distance = o.f32();
    c.crystals = static_cast<std::int32_t>(o.signedVar());
    file.outcome.crashes.push_back(c);
  }
  file.outcome.lastRunStart = static_cast<std::int64_t>(o.var());
  const std::uint64_t samples = o.count(kMaxGhostSamples, "ghost samples");
  std::vector<std::uint16_t> angles;
  // The count is no larger than the bytes left, so a false length cannot reserve much more than
  // the file's own size.
  angles.reserve(static_cast<std::size_t>(samples));
  std::uint16_t last = 0;
  for (std::uint64_t i = 0; i < samples && !o.failed(); ++i) {
    const std::int64_t step = o.signedVar();
    // A step outside 16 bits cannot come from encodeFile, and casting it down would hide that.
    if (step < -32768 || step > 32767) o.fail("a ghost step of " + std::to_string(step));
    last = static_cast<std::uint16_t>(last + static_cast<std::uint16_t>(step));
    angles.push_back(last);
  }
  file.ghost.assign(std::move(angles));
  if (o.failed()) return damaged(o.error());
  // Fields must end exactly at the checksum.
  if (o.left() != 0) return damaged("the file has " + std::to_string(o.left()) + " bytes after its outcome");

  // The frames are read through once, so a replay that loads plays to its end.
  FrameDecoder frames(file.stream);
  FrameInputs f;
  std::string error;
  std::int64_t n = 0;
  while (frames.next(f, error)) ++n;
  // `n` counts the frames that were read, so the one that failed is the next, counted from 1.
  if (!error.empty()) return damaged("frame " + std::to_string(n + 1) + ": " + error);
  if (file.outcome.lastRunStart > file.outcome.frames)
    return damaged("the last run starts at frame " + std::to_string(file.outcome.lastRunStart) + ", after the end");
  // Crashes and the last run's start are given as frame numbers, so the recorded total has to
  // agree with the stream.
  if (n != file.outcome.frames)
    return damaged("the file records " + std::to_string(file.outcome.frames) + " frames but holds " +
                   std::to_string(n));
  return file;
}

std::uint64_t hashText(std::span<const char> text) {
  std::uint64_t h = 14695981039346656037ull;
  for (char c : text) {
    // The cast keeps bytes from 0x80 up from being sign-extended where char is signed, so the hash
    // is the same on each platform. The multiplication wraps at 64 bits, as FNV-1a intends.
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ull;
  }
  return h;
}

}  // namespace replay
