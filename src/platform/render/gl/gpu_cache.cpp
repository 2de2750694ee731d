#include "platform/render/gl/gpu_cache.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <string_view>
#include <vector>

#include "platform/core/log.h"

namespace engine::render::gl {

std::size_t growQuadIndices(GLuint vao, GLuint ibo, std::size_t quads, std::size_t capacity) {
  if (quads <= capacity) return capacity;
  quads = std::max(quads, capacity * 2);
  std::vector<std::uint32_t> idx(quads * 6);
  for (std::size_t q = 0; q < quads; ++q) {
    const auto b = static_cast<std::uint32_t>(q * 4);
    const std::uint32_t quad[6] = {b, b + 1, b + 2, b, b + 2, b + 3};
    std::copy(std::begin(quad), std::end(quad), idx.begin() + static_cast<std::ptrdiff_t>(q * 6));
  }
  glBindVertexArray(vao);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * sizeof(std::uint32_t)), idx.data(),
               GL_STATIC_DRAW);
  glBindVertexArray(0);
  return quads;
}

GpuCache::GpuCache() {
  const std::uint8_t px[4] = {255, 255, 255, 255};
  glGenTextures(1, &white_);
  glBindTexture(GL_TEXTURE_2D, white_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  meshes_.reserve(256);
  textures_.reserve(64);
}

GpuCache::~GpuCache() {
  for (auto& [id, m] : meshes_) {
    glDeleteVertexArrays(1, &m.vao);
    glDeleteBuffers(1, &m.vbo);
    glDeleteBuffers(1, &m.ibo);
    glDeleteBuffers(1, &m.tangents);
  }
  for (auto& [id, t] : textures_) glDeleteTextures(1, &t.id);
  glDeleteTextures(1, &white_);
}

const GpuMesh& GpuCache::mesh(const std::shared_ptr<Mesh>& mesh, bool tangents) {
  auto [it, added] = meshes_.try_emplace(mesh->id());
  GpuMesh& gpu = it->second;
  if (mesh->released() && (added || (tangents && !gpu.tangents)) && !gpu.warned) {
    // Given to another cache (a context made again while the mesh lived): drawn without what is gone.
    gpu.warned = true;
    log::warn("mesh '{}' has no geometry left to upload; set keepGeometry on meshes shared between GL contexts",
              mesh->name());
  }
  if (added) {
    gpu.source = mesh;
    glGenVertexArrays(1, &gpu.vao);
    glGenBuffers(1, &gpu.vbo);
    glGenBuffers(1, &gpu.ibo);
    upload(gpu, *mesh);
  } else if (gpu.revision != mesh->revision() && !mesh->released()) {
    upload(gpu, *mesh);
    if (gpu.tangents) uploadTangents(gpu, *mesh);
  }
  if (tangents && !gpu.tangents && !mesh->released()) {
    glGenBuffers(1, &gpu.tangents);
    uploadTangents(gpu, *mesh);
  }
  // The GL's copy now outlives every reader of the geometry, which it keeps twice otherwise.
  mesh->releaseGeometry();
  return gpu;
}

void GpuCache::upload(GpuMesh& gpu, const Mesh& mesh) {
  glBindVertexArray(gpu.vao);
  glBindBuffer(GL_ARRAY_BUFFER, gpu.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.vertices().size() * sizeof(Vertex)),
               mesh.vertices().data(), GL_STATIC_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.ibo);
  std::size_t total = mesh.indices().size();
  for (const Mesh::CoarseList& c : mesh.coarseLists()) total += c.indices.size();
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(total * sizeof(std::uint32_t)), nullptr, GL_STATIC_DRAW);
  gpu.listCount = 0;
  std::size_t at = 0;
  auto put = [&](const std::vector<std::uint32_t>& list) {
    glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLintptr>(at * sizeof(std::uint32_t)),
                    static_cast<GLsizeiptr>(list.size() * sizeof(std::uint32_t)), list.data());
    gpu.lists[gpu.listCount++] = {static_cast<GLsizei>(at), static_cast<GLsizei>(list.size())};
    at += list.size();
  };
  put(mesh.indices());
  for (const Mesh::CoarseList& c : mesh.coarseLists()) put(c.indices);
  const auto stride = static_cast<GLsizei>(sizeof(Vertex));
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, normal)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, uv)));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, colour)));
  glBindVertexArray(0);
  gpu.revision = mesh.revision();
}

void GpuCache::uploadTangents(GpuMesh& gpu, const Mesh& mesh) {
  glBindVertexArray(gpu.vao);
  uvTangents(mesh, tangents_);
  glBindBuffer(GL_ARRAY_BUFFER, gpu.tangents);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(tangents_.size() * sizeof(UvTangents)), tangents_.data(),
               GL_STATIC_DRAW);
  const auto tangentStride = static_cast<GLsizei>(sizeof(UvTangents));
  glEnableVertexAttribArray(4);
  glVertexAttribPointer(4, 3, GL_FLOAT, GL_FALSE, tangentStride, reinterpret_cast<void*>(offsetof(UvTangents, u)));
  glEnableVertexAttribArray(5);
  glVertexAttribPointer(5, 3, GL_FLOAT, GL_FALSE, tangentStride, reinterpret_cast<void*>(offsetof(UvTangents, v)));
  glBindVertexArray(0);
}

GLuint GpuCache::texture(const std::shared_ptr<Texture>& texture) {
  if (!texture) return white_;
  auto [it, added] = textures_.try_emplace(texture->id());
  GpuTexture& gpu = it->second;
  if (added || !gpu.tracked) {
    gpu.source = texture;
    gpu.tracked = true;
  }
  return refresh(gpu, added, *texture);
}

GLuint GpuCache::texture(const Texture* texture) {
  if (!texture) return white_;
  auto [it, added] = textures_.try_emplace(texture->id());
  GpuTexture& gpu = it->second;
  gpu.used = true;
  // A shared texture is kept on the GPU while it lives, like the scene's; only one whose owner
  // the cache cannot see goes when unused (and keeps its pixels for the next upload).
  if (!gpu.tracked) {
    if (auto owner = texture->weak_from_this(); !owner.expired()) {
      gpu.source = owner;
      gpu.tracked = true;
    }
  }
  return refresh(gpu, added, *texture);
}

GLuint GpuCache::refresh(GpuTexture& gpu, bool added, const Texture& texture) {
  if (added) {
    glGenTextures(1, &gpu.id);
    upload(gpu, texture);
  } else if (gpu.revision != texture.revision() && texture.hasPixels()) {
    upload(gpu, texture);
  }
  // The GL's copy now outlives every reader of the pixels.
  if (gpu.tracked) texture.releasePixels();
  return gpu.id;
}

void GpuCache::uploadMipmaps(const Texture& t) {
  // Made here rather than by glGenerateMipmap: a software renderer compiles and runs a blit for
  // that, which made the first frame several times slower than the rest.
  int w = t.width(), h = t.height();
  std::vector<std::uint8_t> level, next;
  for (int index = 1; w > 1 || h > 1; ++index) {
    const int nw = std::max(w / 2, 1), nh = std::max(h / 2, 1);
    downsample(index == 1 ? t.pixels() : level, w, h, next, nw, nh);
    glTexImage2D(GL_TEXTURE_2D, index, GL_RGBA8, nw, nh, 0, GL_RGBA, GL_UNSIGNED_BYTE, next.data());
    level.swap(next);
    w = nw;
    h = nh;
  }
}

void downsample(const std::vector<std::uint8_t>& from, int w, int h, std::vector<std::uint8_t>& to, int nw, int nh) {
  // Each texel is the mean of the 2 × 2 it covers (the last row or column of an odd size repeats).
  to.resize(static_cast<std::size_t>(nw) * static_cast<std::size_t>(nh) * 4);
  auto at = [&](int x, int y, int c) {
    return static_cast<unsigned>(from[(static_cast<std::size_t>(std::min(y, h - 1)) * static_cast<std::size_t>(w) +
                                       static_cast<std::size_t>(std::min(x, w - 1))) * 4 + static_cast<std::size_t>(c)]);
  };
  for (int y = 0; y < nh; ++y)
    for (int x = 0; x < nw; ++x)
      for (int c = 0; c < 4; ++c) {
        const unsigned sum = at(2 * x, 2 * y, c) + at(2 * x + 1, 2 * y, c) + at(2 * x, 2 * y + 1, c) + at(2 * x + 1, 2 * y + 1, c);
        to[(static_cast<std::size_t>(y) * static_cast<std::size_t>(nw) + static_cast<std::size_t>(x)) * 4 +
           static_cast<std::size_t>(c)] = static_cast<std::uint8_t>((sum + 2) / 4);
      }
}

namespace {

// A software renderer (llvmpipe and the like) pays for every extra sample on the CPU: there even
// two-fold anisotropy makes the tunnel three times dearer to draw, so it keeps plain trilinear.
bool softwareRenderer() {
  const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  if (!renderer) return false;
  const std::string_view name(renderer);
  for (const std::string_view soft : {"llvmpipe", "softpipe", "SwiftShader", "Software"})
    if (name.find(soft) != std::string_view::npos) return true;
  return false;
}

// Four samples along the slope are enough for the grid; 0 where the GL cannot filter
// anisotropically or would do it in software.
float maxAnisotropy() {
  static const float value = [] {
    if (!epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic") || softwareRenderer()) return 0.0f;
    GLfloat most = 0.0f;
    glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &most);
    return std::min(4.0f, most);
  }();
  return value;
}

}  // namespace

void GpuCache::upload(GpuTexture& gpu, const Texture& t) {
  glBindTexture(GL_TEXTURE_2D, gpu.id);
  if (!t.hasPixels()) {
    // Released by another cache (a context made again while the texture lived): draw it white
    // rather than from undefined memory.
    log::warn("texture '{}' has no pixels left to upload; set keepPixels on textures shared between GL contexts",
              t.name());
    const std::uint8_t white[4] = {255, 255, 255, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gpu.revision = t.revision();
    return;
  }
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t.width(), t.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE, t.pixels().data());
  const GLint wrap = t.wrap == TextureWrap::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  switch (t.filter) {
    case TextureFilter::Nearest:
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
      break;
    case TextureFilter::Linear:
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      break;
    case TextureFilter::Trilinear:
      uploadMipmaps(t);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      // The tunnel's grid is seen at a grazing angle far down the tube: without anisotropy the
      // mipmaps blur it one way and the lines shimmer into moiré the other.
      if (const float anisotropy = maxAnisotropy(); anisotropy > 1.0f)
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, anisotropy);
      break;
  }
  gpu.revision = t.revision();
}

void GpuCache::collect() {
  for (auto it = meshes_.begin(); it != meshes_.end();) {
    GpuMesh& m = it->second;
    if (!m.source.expired()) {
      ++it;
      continue;
    }
    glDeleteVertexArrays(1, &m.vao);
    glDeleteBuffers(1, &m.vbo);
    glDeleteBuffers(1, &m.ibo);
    glDeleteBuffers(1, &m.tangents);
    it = meshes_.erase(it);
  }
  for (auto it = textures_.begin(); it != textures_.end();) {
    GpuTexture& t = it->second;
    const bool gone = t.tracked ? t.source.expired() : !t.used;
    t.used = false;
    if (!gone) {
      ++it;
      continue;
    }
    glDeleteTextures(1, &it->second.id);
    it = textures_.erase(it);
  }
}

}  // namespace engine::render::gl
