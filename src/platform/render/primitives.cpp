#include "platform/render/primitives.h"

#include <glm/gtc/constants.hpp>

#include <cmath>

namespace engine::render {
namespace {
// The scene is shown left-handed, so a face seen from the side of its normal winds counter-clockwise
// on screen when (b − a) × (c − a) points away from that side.
void addFace(std::vector<std::uint32_t>& idx, std::uint32_t a, std::uint32_t b, std::uint32_t c) {
  idx.insert(idx.end(), {a, c, b});
}
}  // namespace

std::shared_ptr<Mesh> makeSphere(float radius, int slices, int stacks) {
  std::vector<Vertex> v;
  std::vector<std::uint32_t> idx;
  for (int j = 0; j <= stacks; ++j) {
    const float th = glm::pi<float>() * static_cast<float>(j) / static_cast<float>(stacks);
    for (int i = 0; i <= slices; ++i) {
      const float ph = glm::two_pi<float>() * static_cast<float>(i) / static_cast<float>(slices);
      const glm::vec3 n(std::sin(th) * std::cos(ph), std::cos(th), std::sin(th) * std::sin(ph));
      v.push_back({n * radius, n,
                   {static_cast<float>(i) / static_cast<float>(slices), 1.0f - static_cast<float>(j) / static_cast<float>(stacks)},
                   glm::vec4(1.0f)});
    }
  }
  const auto row = static_cast<std::uint32_t>(slices + 1);
  for (int j = 0; j < stacks; ++j)
    for (int i = 0; i < slices; ++i) {
      const std::uint32_t a = static_cast<std::uint32_t>(j) * row + static_cast<std::uint32_t>(i);
      // a (top) -> a+row (below) -> a+1 (next): outward by the right-hand rule is reversed by addFace.
      addFace(idx, a, a + 1, a + row);
      addFace(idx, a + 1, a + row + 1, a + row);
    }
  auto m = std::make_shared<Mesh>("Sphere");
  m->setGeometry(std::move(v), std::move(idx));
  return m;
}

std::shared_ptr<Mesh> makeBox(const glm::vec3& size) {
  const glm::vec3 h = size * 0.5f;
  std::vector<Vertex> v;
  std::vector<std::uint32_t> idx;
  const glm::vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (const glm::vec3& n : normals) {
    // Two axes spanning the face, with u × w = n (right-handed).
    const glm::vec3 u = std::abs(n.y) > 0.5f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
    const glm::vec3 w = glm::cross(n, u);
    const auto base = static_cast<std::uint32_t>(v.size());
    const glm::vec2 corners[4] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (const glm::vec2& c : corners)
      v.push_back({(n + u * c.x + w * c.y) * h, n, (c + 1.0f) * 0.5f, glm::vec4(1.0f)});
    // u × w = n, so corners 0,1,2 wind counter-clockwise around n by the right-hand rule when
    // (u, w) orders them; whichever it is, orient by the normal.
    const glm::vec3 e = glm::cross(v[base + 1].position - v[base].position, v[base + 2].position - v[base].position);
    if (glm::dot(e, n) > 0.0f) {
      addFace(idx, base, base + 1, base + 2);
      addFace(idx, base, base + 2, base + 3);
    } else {
      addFace(idx, base, base + 2, base + 1);
      addFace(idx, base, base + 3, base + 2);
    }
  }
  auto m = std::make_shared<Mesh>("Box");
  m->setGeometry(std::move(v), std::move(idx));
  return m;
}

std::shared_ptr<Mesh> makeQuad(const glm::vec2& size) {
  const glm::vec2 h = size * 0.5f;
  const glm::vec3 n(0, 0, -1);
  std::vector<Vertex> v = {{{-h.x, -h.y, 0}, n, {0, 0}, glm::vec4(1.0f)},
                           {{h.x, -h.y, 0}, n, {1, 0}, glm::vec4(1.0f)},
                           {{h.x, h.y, 0}, n, {1, 1}, glm::vec4(1.0f)},
                           {{-h.x, h.y, 0}, n, {0, 1}, glm::vec4(1.0f)}};
  // (1,0,0) × (1,1,0) = +z, away from the viewer's side (−z): counter-clockwise on screen.
  std::vector<std::uint32_t> idx = {0, 1, 2, 0, 2, 3};
  auto m = std::make_shared<Mesh>("Quad");
  m->setGeometry(std::move(v), std::move(idx));
  return m;
}

std::shared_ptr<Mesh> makeTube(float radius, float length, int sides, int rings, bool inward, float uRepeat,
                               float vRepeat) {
  std::vector<Vertex> v;
  std::vector<std::uint32_t> idx;
  // A pair of columns per facet, so each vertex's uv tangents are its flat facet's.
  for (int j = 0; j <= rings; ++j) {
    const float fz = static_cast<float>(j) / static_cast<float>(rings);
    for (int i = 0; i < sides; ++i)
      for (int k : {i, i + 1}) {
        const float fa = static_cast<float>(k) / static_cast<float>(sides);
        const float a = fa * glm::two_pi<float>();
        const glm::vec3 out(std::cos(a), std::sin(a), 0.0f);
        v.push_back({out * radius + glm::vec3(0, 0, fz * length), inward ? -out : out, {fa * uRepeat, fz * vRepeat},
                     glm::vec4(1.0f)});
      }
  }
  const auto row = static_cast<std::uint32_t>(2 * sides);
  for (int j = 0; j < rings; ++j)
    for (int i = 0; i < sides; ++i) {
      const std::uint32_t a = static_cast<std::uint32_t>(j) * row + 2 * static_cast<std::uint32_t>(i);
      // (a+1 − a) × (a+row − a) is around × along = outward (right-hand rule).
      if (inward) {
        addFace(idx, a, a + row, a + 1);
        addFace(idx, a + 1, a + row, a + row + 1);
      } else {
        addFace(idx, a, a + 1, a + row);
        addFace(idx, a + 1, a + row + 1, a + row);
      }
    }
  auto m = std::make_shared<Mesh>("Tube");
  m->setGeometry(std::move(v), std::move(idx));
  return m;
}

}  // namespace engine::render
