/*
 * Mixes the voices one block at a time. `run` reads the newest request, lets `apply` turn changed
 * epochs and play serials into cuts, starts and stops, then has `mix` add each fading tail and
 * playing voice to the output before the master level is applied. It ends by publishing a report
 * with the positions and the newest version whose dropped clips may be let go. Without an output
 * buffer the path is the same, but `skip` works out the positions and no samples are read.
 */
#include "platform/audio/mix_engine.h"

#include <algorithm>

namespace engine::audio_detail {
namespace {

constexpr float kFractionScale = 1.0f / static_cast<float>(kOneFrame);

// One frame of the samples at a whole frame index, as left and right.
inline void frameAt(const std::int16_t* s, int channels, std::uint64_t index, float& left, float& right) {
  if (channels == 1) {
    left = right = static_cast<float>(s[index]) * AudioClip::kScale;
  } else {
    left = static_cast<float>(s[2 * index]) * AudioClip::kScale;
    right = static_cast<float>(s[2 * index + 1]) * AudioClip::kScale;
  }
}

}  // namespace

// Source frames per output frame in 32.32 fixed point: a 22050 Hz clip in a 44100 Hz mixer steps
// by half a frame, or 2^31. A pending clip has rate 0 and gets a whole frame for now.
std::uint64_t MixEngine::stepFor(const AudioClip* clip) const {
  if (!clip || clip->sampleRate() < 1) return kOneFrame;
  return (static_cast<std::uint64_t>(clip->sampleRate()) << kFractionBits) / static_cast<std::uint64_t>(sampleRate_);
}

// Copies the source, so the old sound fades from where it was while the voice moves on to
// something else. A voice has one tail, which a new cut replaces.
void MixEngine::startTail(Voice& voice, std::uint64_t seenVersion) {
  if (!voice.playing || !voice.source.clip || voice.gain <= 0.0f) return;
  voice.tail.source = voice.source;
  voice.tail.gain = voice.gain;
  voice.tail.remaining = kDeclickFrames;
  voice.tail.seenVersion = seenVersion;
}

void MixEngine::apply(Voice& voice, const VoiceRequest& request, std::uint64_t previousVersion) {
  if (request.epoch != voice.epoch) {
    startTail(voice, previousVersion);
    voice.epoch = request.epoch;
    voice.source.clip = request.clip;
    voice.source.step = stepFor(request.clip);
    voice.source.position = request.seekPosition;
    if (request.clip && (voice.source.position >> kFractionBits) >= request.clip->frames()) voice.source.position = 0;
    // Starting from silence fades the new sound in over the first block that plays it. It also
    // makes the `startTail` below do nothing when the same request stops the voice, so the old
    // clip's tail is not overwritten by the new source.
    voice.gain = 0.0f;
    if (!request.clip) voice.playing = false;
  }
  voice.source.loop = request.loop;
  if (request.playSerial != voice.playSerial) {
    voice.playSerial = request.playSerial;
    if (request.playing && !voice.playing && voice.source.clip) {
      // The position is left alone, so play after a pause resumes where it stopped; a clip that
      // ran out was already rewound and starts over.
      voice.playing = true;
      voice.gain = 0.0f;
    } else if (!request.playing && voice.playing) {
      startTail(voice, previousVersion);
      voice.playing = false;
    }
  }
}

bool MixEngine::mix(Source& source, float from, float to, float* out, int frames) {
  const AudioClip& clip = *source.clip;
  // A clip whose samples are still being made: silence, waiting at its start.
  if (!clip.ready()) return true;
  const std::uint64_t length = clip.frames();
  if (length == 0) return false;
  if (!out) return skip(source, length, frames);
  const std::int16_t* samples = clip.pcm().data();
  const int channels = clip.channels();
  const std::uint64_t end = length << kFractionBits;
  const float slope = (to - from) / static_cast<float>(frames);
  // With a step of one frame and a whole start, the position never gains a fraction, even after
  // wrapping, so interpolation can be left out.
  const bool whole = source.step == kOneFrame && (source.position & (kOneFrame - 1)) == 0;
  float left = 0.0f, right = 0.0f, nextLeft = 0.0f, nextRight = 0.0f;
  for (int f = 0; f < frames; ++f) {
    const std::uint64_t index = source.position >> kFractionBits;
    frameAt(samples, channels, index, left, right);
    if (!whole) {
      // Linear interpolation towards the next frame; past the end that is the loop start or silence.
      const float frac = static_cast<float>(source.position & (kOneFrame - 1)) * kFractionScale;
      if (index + 1 < length) {
        frameAt(samples, channels, index + 1, nextLeft, nextRight);
      } else if (source.loop) {
        frameAt(samples, channels, 0, nextLeft, nextRight);
      } else {
        nextLeft = nextRight = 0.0f;
      }
      left += (nextLeft - left) * frac;
      right += (nextRight - right) * frac;
    }
    const float gain = from + slope * static_cast<float>(f + 1);
    out[2 * f] += gain * left;
    out[2 * f + 1] += gain * right;
    source.position += source.step;
    if (source.position >= end) {
      if (!source.loop) {
        source.position = 0;
        return false;
      }
      source.position %= end;
    }
  }
  return true;
}

bool MixEngine::skip(Source& source, std::uint64_t length, int frames) {
  // The frame loop above steps the position and wraps it at the end each time; the sum of the
  // steps, wrapped once, lands on the same frame.
  const std::uint64_t end = length << kFractionBits;
  // With 100 looping frames, position 90 and 256 steps of one frame, the sum is 346, which wraps
  // to 46.
  const std::uint64_t to = source.position + source.step * static_cast<std::uint64_t>(frames);
  if (to < end) {
    source.position = to;
    return true;
  }
  if (!source.loop) {
    source.position = 0;
    return false;
  }
  source.position = to % end;
  return true;
}

void MixEngine::run(float* out, int frames) {
  const MixRequest& request = requests_.read();
  if (out) std::fill(out, out + 2 * frames, 0.0f);
  MixReport& report = reports_.back();
  std::uint64_t released = request.version;

  for (int i = 0; i < kMaxOutputs; ++i) {
    Voice& voice = voices_[i];
    const VoiceRequest& wanted = request.voices[i];
    apply(voice, wanted, lastVersion_);

    Tail& tail = voice.tail;
    if (tail.remaining > 0) {
      const int n = std::min(tail.remaining, frames);
      // The fade keeps its length whatever the block size: with blocks of 128 frames it runs from
      // the full tail gain to half of it, then to 0.
      const float from = tail.gain * static_cast<float>(tail.remaining) / kDeclickFrames;
      const float to = tail.gain * static_cast<float>(tail.remaining - n) / kDeclickFrames;
      const bool more = mix(tail.source, from, to, out, n);
      tail.remaining = more ? tail.remaining - n : 0;
      // A tail begun on request 12 last saw its clip wanted in 11, so the report stays at 11 and a
      // clip retired with 12 is kept until the fade is over.
      if (tail.remaining > 0) released = std::min(released, tail.seenVersion);
    }

    if (voice.playing && voice.source.clip && voice.source.clip->ready()) {
      // The rate is known once the samples are there, which may be after the clip was set.
      voice.source.step = stepFor(voice.source.clip);
      const float target = std::clamp(wanted.volume, 0.0f, 1.0f);
      voice.playing = mix(voice.source, voice.gain, target, out, frames);
      voice.gain = target;
    }
    report.voices[i] = {voice.source.position, voice.epoch, voice.playSerial, voice.playing};
  }

  // The master level ramps over the block as the voices do, and the sum is kept within full scale.
  const float master = std::clamp(request.masterVolume, 0.0f, 1.0f);
  const float from = masterGain_ < 0.0f ? master : masterGain_;
  const float slope = (master - from) / static_cast<float>(frames);
  for (int f = 0; out && f < frames; ++f) {
    const float gain = from + slope * static_cast<float>(f + 1);
    out[2 * f] = std::clamp(out[2 * f] * gain, -1.0f, 1.0f);
    out[2 * f + 1] = std::clamp(out[2 * f + 1] * gain, -1.0f, 1.0f);
  }
  masterGain_ = master;

  // Updated after the voices, because `apply` needs the version before this one.
  lastVersion_ = request.version;
  framesMixed_ += static_cast<std::uint64_t>(frames);
  report.releasedVersion = released;
  report.framesMixed = framesMixed_;
  reports_.publish();
}

}  // namespace engine::audio_detail
