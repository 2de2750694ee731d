#pragma once
// Draws every canvas of the scene over the 3D picture, lowest sorting order first: the canvas's
// draw list turned into one vertex stream, drawn in order with a draw call only where the texture
// changes. The stream is kept on the GPU and rebuilt only when the draw list differs from the one
// it was made from, so a still UI is re-submitted without building or uploading anything. Rounded
// corners, borders and edge antialiasing are done per pixel from the rectangle's distance field.
// Keeps its buffers, so a steady UI does not allocate.
#include <epoxy/gl.h>
#include <glm/glm.hpp>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/render/gl/gpu_cache.h"
#include "platform/render/gl/shader_library.h"
#include "platform/ui/draw_list.h"

namespace engine {
class Node;
class Scene;
}  // namespace engine

namespace engine::render::gl {

class UiRenderer {
 public:
  UiRenderer(ShaderLibrary& shaders, GpuCache& cache);
  ~UiRenderer();
  UiRenderer(const UiRenderer&) = delete;
  UiRenderer& operator=(const UiRenderer&) = delete;

  // Sizes every canvas to the window and draws them. `hiddenDropped`: what a full-screen cover
  // hides is left out (the launch's first frame, whose cover hides everything but itself).
  void render(Scene& scene, glm::ivec2 viewport, bool hiddenDropped = false);
  [[nodiscard]] int drawCalls() const { return drawCalls_; }
  [[nodiscard]] int quads() const { return quads_; }
  // Canvases whose vertex stream was rebuilt and uploaded in the last render.
  [[nodiscard]] int uploads() const { return uploads_; }

 private:
  struct Vertex {
    glm::vec3 position;  // canvas space
    glm::vec2 uv;
    glm::vec4 colour;
    glm::vec4 rect;     // local offset from the rectangle's centre, half size
    glm::vec4 params;   // corner radius, outline width, mode (0 colour, 1 image, 2 glyph), square
    glm::vec4 outline;  // outline colour
  };
  // What a batch samples, resolved to a GL texture when drawn (so changed pixels are uploaded and
  // the texture counts as in use on frames that only re-submit).
  struct Source {
    const render::Texture* texture = nullptr;  // null: white, unless glyphs
    bool glyphs = false;
    bool operator==(const Source&) const = default;
  };
  struct Batch {
    Source source;
    GLsizei firstIndex;
    GLsizei indexCount;
  };
  // One canvas's stream on the GPU, with the draw list it was built from.
  struct Slot {
    GLuint vao = 0, vbo = 0;
    std::size_t vboBytes = 0;
    ui::DrawList list;
    std::vector<Batch> batches;
    int quads = 0;
    bool built = false;
  };

  void collectCanvases(Node& node);
  void drawCanvas(ui::Canvas& canvas, Slot& slot, bool hiddenDropped);
  void build(Slot& slot);
  void appendRect(const ui::DrawCommand& c);
  void appendGlyphs(const ui::DrawCommand& c, const ui::DrawList& list);
  void addQuad(const glm::mat4& world, const glm::vec2 corners[4], const glm::vec2 uvs[4], const glm::vec4 colours[4],
               const glm::vec4& rectCentreHalf, const glm::vec4& params, const glm::vec4& outline, Source source);
  GLuint textureOf(const Source& source, const ui::DrawList& list);
  GLuint atlasTexture(const ui::GlyphAtlas& atlas);
  void ensureIndices(std::size_t quads);
  Slot& slot(std::size_t index);

  ShaderLibrary& shaders_;
  GpuCache& cache_;
  GLuint ibo_ = 0;
  std::size_t indexQuads_ = 0;
  std::vector<std::unique_ptr<Slot>> slots_;  // by the canvas's place in the drawing order
  GLuint atlas_ = 0;
  std::uint64_t atlasRevision_ = 0;
  glm::ivec2 atlasSize_{0};

  std::vector<ui::Canvas*> canvases_;
  ui::DrawList list_;
  std::vector<Vertex> vertices_;
  std::vector<Batch>* batches_ = nullptr;  // the slot being built
  int drawCalls_ = 0;
  int quads_ = 0;
  int uploads_ = 0;
};

}  // namespace engine::render::gl
