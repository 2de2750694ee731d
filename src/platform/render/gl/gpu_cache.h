#pragma once
// GPU copies of meshes and textures, uploaded on first use and again when their revision changes;
// entries whose source is gone are released by `collect()`.
#include <epoxy/gl.h>

#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/render/mesh.h"
#include "platform/render/texture.h"

namespace engine::render::gl {

// Index buffer for `vao` drawing quads as two triangles each (vertices 4q..4q+3), grown to hold at
// least `quads` (at least doubling) when `capacity` quads are too few. Returns the new capacity.
std::size_t growQuadIndices(GLuint vao, GLuint ibo, std::size_t quads, std::size_t capacity);

// Halves an RGBA8 picture `w` × `h` into `to` (`nw` × `nh`, each at most half, at least 1) by
// averaging 2 × 2 texels: one mipmap level.
void downsample(const std::vector<std::uint8_t>& from, int w, int h, std::vector<std::uint8_t>& to, int nw, int nh);

struct GpuMesh {
  GLuint vao = 0, vbo = 0, ibo = 0;
  GLuint tangents = 0;  // each vertex's uv tangents (attributes 4 and 5) once a draw asked for them
  // The full list, then the mesh's coarse lists, one after the other in the index buffer.
  struct IndexRange {
    GLsizei first = 0, count = 0;
  };
  std::array<IndexRange, 1 + Mesh::kMaxCoarseLists> lists{};
  std::size_t listCount = 1;
  std::uint64_t revision = 0;
  std::weak_ptr<const Mesh> source;
  bool warned = false;  // that the mesh came without the geometry it needed
};

struct GpuTexture {
  GLuint id = 0;
  std::uint64_t revision = 0;
  std::weak_ptr<const Texture> source;
  bool tracked = false;  // `source` says when it is gone; otherwise it lives while it is used
  bool used = false;
};

class GpuCache {
 public:
  GpuCache();
  ~GpuCache();
  GpuCache(const GpuCache&) = delete;
  GpuCache& operator=(const GpuCache&) = delete;

  // `tangents`: with each vertex's uv tangents too (made on the first draw that needs them).
  const GpuMesh& mesh(const std::shared_ptr<Mesh>& mesh, bool tangents = false);
  // Null texture: plain white.
  GLuint texture(const std::shared_ptr<Texture>& texture);
  // A texture someone else keeps alive while it is drawn (UI images); released once unused.
  GLuint texture(const Texture* texture);
  [[nodiscard]] GLuint white() const { return white_; }
  // Releases the GPU copies of meshes and textures nobody holds any more.
  void collect();

  [[nodiscard]] std::size_t meshCount() const { return meshes_.size(); }
  [[nodiscard]] std::size_t textureCount() const { return textures_.size(); }

 private:
  static void upload(GpuMesh& gpu, const Mesh& mesh);
  void uploadTangents(GpuMesh& gpu, const Mesh& mesh);
  static void upload(GpuTexture& gpu, const Texture& texture);
  // Every mipmap level below the first, into the bound texture.
  static void uploadMipmaps(const Texture& texture);
  // Makes the GL texture on first sight (`added`) and uploads again when the pixels changed.
  static GLuint refresh(GpuTexture& gpu, bool added, const Texture& texture);

  std::unordered_map<std::uint64_t, GpuMesh> meshes_;
  std::vector<UvTangents> tangents_;  // kept between uploads
  std::unordered_map<std::uint64_t, GpuTexture> textures_;
  GLuint white_ = 0;
};

}  // namespace engine::render::gl
