/*
 * Appends the vertices and indices of tubes, slabs and boxes to a MeshBuilder and turns the
 * finished lists into a mesh. Slabs and boxes go through quad, which gives each face its own
 * corners; addTube shares vertices between rings and also fills the coarse lists, so those have to
 * be on the builder before its first tube. Building through a MeshShelf swaps a mesh for an equal
 * earlier one. arcBoxes splits an arc by the same facet count as addArcSlab, so with the same
 * arguments the boxes line up with the drawn facets.
 */
#include "scene/tunnel_geometry.h"

#include <algorithm>
#include <cmath>

namespace scene::geometry {

using engine::render::Vertex;

std::shared_ptr<engine::render::Mesh> MeshBuilder::build(const char* name) const {
  auto mesh = std::make_shared<engine::render::Mesh>(name);
  mesh->setGeometry(vertices, indices);
  // The two counts agree only when addTube wrote every index. A single quad adds six that are not
  // counted, and the mesh then goes without coarse lists: they hold tube triangles alone, so the
  // quad would vanish at a distance.
  if (!coarse.empty() && tubeIndices == indices.size()) {
    std::vector<engine::render::Mesh::CoarseList> lists;
    for (const CoarseTube& c : coarse) lists.push_back(c.list);
    mesh->setCoarseLists(std::move(lists));
  }
  return mesh;
}

std::shared_ptr<engine::render::Mesh> MeshBuilder::build(const char* name, MeshShelf& shelf) const {
  return shelf.share(build(name));
}

std::shared_ptr<engine::render::Mesh> MeshShelf::share(std::shared_ptr<engine::render::Mesh> mesh) {
  // The first match wins and keeps the name it was built with. The shelf shares ownership, so a
  // mesh lives at least as long as the shelf.
  for (const auto& kept : meshes_)
    if (engine::render::sameGeometry(*kept, *mesh)) return kept;
  meshes_.push_back(mesh);
  return mesh;
}

void MeshBuilder::quad(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c, const glm::vec3& d,
                       const glm::vec3& normal, const glm::vec4& colour) {
  // Taken before the corners go in, since the new indices count from the vertices already there.
  const auto base = static_cast<std::uint32_t>(vertices.size());
  const glm::vec2 uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  const glm::vec3 p[4] = {a, b, c, d};
  for (int i = 0; i < 4; ++i) vertices.push_back({p[i], normal, uv[i], colour});
  // The render side's convention: seen from the normal's side a face is counter-clockwise when
  // (b − a) × (c − a) points away from the viewer.
  const bool flip = glm::dot(glm::cross(b - a, c - a), normal) > 0.0f;
  // With a = (0,0,0), b = (1,0,0), c = (1,1,0) and normal +z, the cross product is (0,0,1), so the
  // last two indices of each triangle swap. Callers may therefore give the corners in either
  // direction round the edge.
  if (flip) indices.insert(indices.end(), {base, base + 2, base + 1, base, base + 3, base + 2});
  else indices.insert(indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

glm::vec3 radial(float degrees) {
  const float r = glm::radians(degrees);
  return {std::sin(r), -std::cos(r), 0.0f};
}

// Turning (0, −1, 0) by this gives the same direction as radial(degrees); arcBoxes relies on that.
glm::quat aroundAxis(float degrees) { return glm::angleAxis(glm::radians(degrees), glm::vec3(0.0f, 0.0f, 1.0f)); }

void addTube(MeshBuilder& mesh, float radius, float z0, float z1, int sides, float ringSpacing, bool inward,
             int around, float cell) {
  // The small subtraction keeps rounding from adding a ring: 10 m at 2.5 m spacing gives 4 even if
  // the quotient comes out as 4.00001, while 10.1 m gives 5. ringSpacing must be above zero.
  const int rings = std::max(1, static_cast<int>(std::ceil((z1 - z0) / ringSpacing - 1e-4f)));
  const auto base = static_cast<std::uint32_t>(mesh.vertices.size());
  // Each facet has its own pair of columns (the normals still round): a vertex's uv tangents are
  // then those of its flat facet, which the grid's footprint per vertex needs at grazing angles.
  for (int j = 0; j <= rings; ++j) {
    // Worked out from the ring's number instead of by repeated adding, so rounding does not build
    // up along the tube.
    const float z = z0 + (z1 - z0) * static_cast<float>(j) / static_cast<float>(rings);
    for (int i = 0; i < sides; ++i)
      for (int k : {i, i + 1}) {
        // k reaches `sides`, so the last column lies where the first does but carries u = `around`
        // in place of 0; otherwise the texture would run backwards across the closing facet.
        const float a = 360.0f * static_cast<float>(k) / static_cast<float>(sides);
        const glm::vec3 out = radial(a);
        mesh.vertices.push_back({out * radius + glm::vec3(0.0f, 0.0f, z), inward ? -out : out,
                                 {static_cast<float>(around) * static_cast<float>(k) / static_cast<float>(sides), z / cell},
                                 glm::vec4(1.0f)});
      }
  }
  // Vertices per ring. With 8 sides a row is 16, so facet 2 of ring 3 starts at base + 3 · 16 + 2
  // · 2 = base + 52.
  const auto row = static_cast<std::uint32_t>(2 * sides);
  // Quads from ring j0 to ring j1, wound to face the tube's normals.
  auto band = [&](std::vector<std::uint32_t>& into, int j0, int j1) {
    for (int i = 0; i < sides; ++i) {
      const std::uint32_t a = base + static_cast<std::uint32_t>(j0) * row + 2 * static_cast<std::uint32_t>(i);
      const std::uint32_t b = a + 1;
      const std::uint32_t d = base + static_cast<std::uint32_t>(j1) * row + 2 * static_cast<std::uint32_t>(i), c = d + 1;
      const glm::vec3 n = mesh.vertices[a].normal;
      const glm::vec3 e = glm::cross(mesh.vertices[b].position - mesh.vertices[a].position,
                                     mesh.vertices[c].position - mesh.vertices[a].position);
      if (glm::dot(e, n) > 0.0f) into.insert(into.end(), {a, c, b, a, d, c});
      else into.insert(into.end(), {a, b, c, a, c, d});
    }
  };
  const std::size_t before = mesh.indices.size();
  for (int j = 0; j < rings; ++j) band(mesh.indices, j, j + 1);
  mesh.tubeIndices += mesh.indices.size() - before;
  for (MeshBuilder::CoarseTube& c : mesh.coarse) {
    // A step below 1 would keep the loop from ever moving on.
    const int step = std::max(c.step, 1);
    // The last band is cut short to end on the final ring: 10 rings at step 4 give 0–4, 4–8 and
    // 8–10. The coarse lists reuse the fine tube's vertices and stay out of tubeIndices.
    for (int j = 0; j < rings; j += step) band(c.list.indices, j, std::min(j + step, rings));
  }
}

namespace {

// The arc is split evenly, so facets may be narrower than asked: 90° at 20° gives 5 facets of 18°.
int facetCount(float a0, float a1, float facetDegrees) {
  return std::max(1, static_cast<int>(std::ceil((a1 - a0) / facetDegrees - 1e-4f)));
}

}  // namespace

void addArcSlab(MeshBuilder& mesh, float a0, float a1, float r0, float r1, float z0, float z1, float facetDegrees,
                Mount mount, const glm::vec4& colour) {
  const int n = facetCount(a0, a1, facetDegrees);
  const glm::vec3 back(0.0f, 0.0f, z0), front(0.0f, 0.0f, z1);
  for (int k = 0; k < n; ++k) {
    // One facet's end and the next one's start come from the same expression, so their edges meet
    // without a crack.
    const float b0 = a0 + (a1 - a0) * static_cast<float>(k) / static_cast<float>(n);
    const float b1 = a0 + (a1 - a0) * static_cast<float>(k + 1) / static_cast<float>(n);
    const glm::vec3 d0 = radial(b0), d1 = radial(b1), mid = radial(0.5f * (b0 + b1));
    // Inner and outer surfaces, the face towards the player and the one away from it.
    if (mount != Mount::OnPipe) mesh.quad(d0 * r0 + back, d1 * r0 + back, d1 * r0 + front, d0 * r0 + front, -mid, colour);
    // A slab on the wall touches it at r1 and one on the pipe at r0, so that face is left out.
    if (mount != Mount::OnWall) mesh.quad(d0 * r1 + back, d1 * r1 + back, d1 * r1 + front, d0 * r1 + front, mid, colour);
    mesh.quad(d0 * r0 + back, d0 * r1 + back, d1 * r1 + back, d1 * r0 + back, glm::vec3(0, 0, -1), colour);
    if (mount == Mount::Free)
      mesh.quad(d0 * r0 + front, d0 * r1 + front, d1 * r1 + front, d1 * r0 + front, glm::vec3(0, 0, 1), colour);
  }
  // A full ring has no ends to close; the margin allows for rounding in 360°.
  if (a1 - a0 < 359.9f) {
    const glm::vec3 s0 = radial(a0), s1 = radial(a1);
    const glm::vec3 t0 = glm::normalize(glm::cross(glm::vec3(0, 0, 1), s0));  // towards growing angles
    const glm::vec3 t1 = glm::normalize(glm::cross(glm::vec3(0, 0, 1), s1));
    mesh.quad(s0 * r0 + back, s0 * r1 + back, s0 * r1 + front, s0 * r0 + front, -t0, colour);
    mesh.quad(s1 * r0 + back, s1 * r1 + back, s1 * r1 + front, s1 * r0 + front, t1, colour);
  }
}

void addBox(MeshBuilder& mesh, const glm::vec3& center, const glm::vec3& half, const glm::quat& rotation,
            const glm::vec4& colour) {
  const glm::vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (int i = 0; i < 3; ++i)
    for (float sign : {-1.0f, 1.0f}) {
      const glm::vec3 n = axes[i] * sign;
      const glm::vec3 u = axes[(i + 1) % 3] * half[(i + 1) % 3];
      const glm::vec3 w = axes[(i + 2) % 3] * half[(i + 2) % 3];
      const glm::vec3 c = center + n * half[i];
      // The centre is turned along with the corners: (0, −3, 0) under a quarter turn from
      // aroundAxis(90) lands at (3, 0, 0).
      auto at = [&](const glm::vec3& local) { return rotation * local; };
      mesh.quad(at(c - u - w), at(c + u - w), at(c + u + w), at(c - u + w), rotation * n, colour);
    }
}

std::vector<ArcBox> arcBoxes(float a0, float a1, float r0, float r1, float z0, float z1, float facetDegrees) {
  std::vector<ArcBox> boxes;
  const int n = facetCount(a0, a1, facetDegrees);
  const float step = (a1 - a0) / static_cast<float>(n);
  const float halfStep = glm::radians(step * 0.5f);
  // The facet's region, seen from its middle: radially from the inner face at its edges out to the
  // outer face at its middle, tangentially as wide as the outer face's chord.
  const float inner = r0 * std::cos(halfStep);
  // For r0 = 4, r1 = 5 and 20° facets the half step is 10°: inner is about 3.94 and halfWidth
  // about 0.87.
  const float halfWidth = r1 * std::sin(halfStep);
  for (int k = 0; k < n; ++k) {
    const float middle = a0 + step * (static_cast<float>(k) + 0.5f);
    // Laid out at the bottom, where the angle is 0, with x across, y radial and z along the
    // tunnel; the rotation then carries it to its facet.
    boxes.push_back({glm::vec3(0.0f, -0.5f * (inner + r1), 0.5f * (z0 + z1)),
                     glm::vec3(halfWidth, 0.5f * (r1 - inner), 0.5f * (z1 - z0)), aroundAxis(middle)});
  }
  return boxes;
}

}  // namespace scene::geometry
