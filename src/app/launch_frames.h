#pragma once
// The launch's first two frames in the window, with game time standing still for both. The first
// shows the game as it starts; when a full-screen cover hides the 3D picture then, nothing under
// the cover is drawn, so the window shows as soon as the GL is up. The second draws everything
// once under the same still cover, which prepares the scene's shaders and textures before any of
// it shows. Without a cover the first frame draws everything and only it is held.
namespace app {

class LaunchFrames {
 public:
  // The frame time the scene advances by this frame, given the measured one.
  [[nodiscard]] float frameTime(float measured) const { return holding() ? 0.0f : measured; }
  // Called in the first frame's drawing, with whether the UI covers the whole screen.
  void firstFrameCovered(bool covered) {
    if (frames_ == 0) covered_ = covered;
  }
  // Whether this frame leaves out what the cover hides.
  [[nodiscard]] bool dropsHidden() const { return frames_ == 0 && covered_; }
  // Whether this frame is the one that draws everything under the cover.
  [[nodiscard]] bool preparing() const { return frames_ == 1 && covered_; }
  [[nodiscard]] bool first() const { return frames_ == 0; }
  [[nodiscard]] bool second() const { return frames_ == 1; }
  // Whether the frames that draw the scene for the first time are done (after frameDone).
  [[nodiscard]] bool over() const { return frames_ >= (covered_ ? 2 : 1); }
  // After the frame's swap; true when game time starts with the next frame.
  bool frameDone() {
    if (frames_ >= 2) return false;
    ++frames_;
    return frames_ == 2 && covered_;
  }

 private:
  [[nodiscard]] bool holding() const { return frames_ == 0 || preparing(); }

  int frames_ = 0;
  bool covered_ = false;
};

}  // namespace app
