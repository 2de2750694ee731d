/*
 * Turns the level's TOML text into a LevelData and a list of messages for whoever edits the level.
 * parseLevel hands each table to its own reader, then cross-checks names and colours once all the
 * tables are in. The readers append to one shared error list and mostly carry on after a mistake,
 * so one run can report many; a TOML syntax error is the one that ends the parse at once. The
 * level comes back filled in even when there are errors, so the error list decides whether it is
 * fit to use.
 */
#include "scene/level_data.h"

#include "scene/toml_reader.h"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>

namespace scene {
namespace {

// A list of block names; the list replaces what `out` held.
void readNames(TomlReader& r, std::string_view key, std::vector<std::string>& out) {
  const toml::node* n = r.get(key);
  if (!n) return;
  const toml::array* a = n->as_array();
  if (!a) {
    r.error(*n, fmt::format("{} must be a list of block names", key));
    return;
  }
  // Cleared only once the value is known to be a list: a missing key or a wrong type leaves the
  // earlier names in place. An entry that is not a string is reported and left out, and the rest
  // are kept.
  out.clear();
  for (const toml::node& e : *a) {
    if (const auto* s = e.as_string()) out.push_back(s->get());
    else r.error(e, fmt::format("{} must hold quoted block names", key));
  }
}

void readTunnel(const toml::table& t, TunnelSettings& s, std::vector<std::string>& errors) {
  TomlReader r(t, "[tunnel]", errors);
  r.number("length", s.length, 50.0f, 5000.0f);
  r.number("bend_freq", s.bendFreq, 0.0f, 10.0f);
  r.number("bend_amp", s.bendAmp, 0.0f, 200.0f);
  r.number("wall_radius", s.wallRadius, 1.0f, 100.0f);
  r.number("pipe_radius", s.pipeRadius, 0.5f, 100.0f);
  r.integer("sides", s.sides, 8, 96);
  r.number("ring_spacing", s.ringSpacing, 0.5f, 100.0f);
  r.number("grid_cell", s.gridCell, 0.5f, 100.0f);
  r.integer("grid_around", s.gridAround, 1, 64);
  r.vector("fog_colour", s.fogColour, 0.0f, 1.0f);
  r.vector("obstacle_colour", s.obstacleColour, 0.0f, 1.0f);
  r.vector("windmill_colour", s.windmillColour, 0.0f, 1.0f);
  r.finish();
  // A 45° turn is an eighth of a circle, so it must move the tunnel's polygon by a whole number of
  // sides for the edges to meet. With 24 sides a step is 3 sides; with 20 it would be 2.5, and
  // corners would face flats.
  if (s.sides % 8 != 0)
    errors.push_back(fmt::format("line {}: [tunnel]: sides = {} must be a multiple of 8, as blocks turn in 45° steps",
                                 r.line(), s.sides));
}

void readPlayer(const toml::table& t, PlayerSettings& s, std::vector<std::string>& errors) {
  TomlReader r(t, "[player]", errors);
  r.number("base_speed", s.baseSpeed, 1.0f, 1000.0f);
  r.number("base_steer_speed", s.baseSteerSpeed, 1.0f, 1000.0f);
  r.number("accel_time", s.accelTime, 0.01f, 100.0f);
  r.number("collision_radius", s.collisionRadius, 0.05f, 5.0f);
  r.number("radius", s.radius, 0.5f, 100.0f);
  r.vector("colour", s.colour, 0.0f, 1.0f);
  r.finish();
}

void readCamera(const toml::table& t, CameraSettings& s, std::vector<std::string>& errors) {
  TomlReader r(t, "[camera]", errors);
  r.vector("offset", s.offset, -100.0f, 100.0f);
  r.number("look_ahead", s.lookAhead, 0.1f, 1000.0f);
  r.number("field_of_view", s.fieldOfView, 10.0f, 150.0f);
  r.finish();
}

void readTexture(const std::string& name, const toml::table& t, LevelData& level, std::vector<std::string>& errors) {
  TextureSettings s;
  s.name = name;
  TomlReader r(t, fmt::format("[textures.{}]", name), errors);
  r.integer("lines", s.style.lines, 1, 32);
  r.number("line_width", s.style.lineWidth, 0.001f, 0.5f);
  r.number("glow_width", s.style.glowWidth, 0.0f, 0.5f);
  r.vector("line", s.style.line, 0.0f, 1.0f);
  r.vector("glow", s.style.glow, 0.0f, 1.0f);
  r.vector("fill", s.style.fill, 0.0f, 1.0f);
  r.finish();
  // Added even if one of its values was reported, so a section that names it does not cause a
  // second error about a missing table.
  level.textures.push_back(std::move(s));
}

// The match is exact and case-sensitive; any other text, the empty one included, gives nullopt. A
// new shape needs an entry here, in the error text of readObstacle, and in the conditions there
// that choose its keys.
std::optional<ObstacleShape> shapeNamed(std::string_view name) {
  if (name == "wall") return ObstacleShape::Wall;
  if (name == "ring") return ObstacleShape::Ring;
  if (name == "windmill") return ObstacleShape::Windmill;
  if (name == "hoop") return ObstacleShape::Hoop;
  if (name == "orb") return ObstacleShape::Orb;
  return std::nullopt;
}

void readObstacle(const toml::table& t, const std::string& where, BlockData& block, std::vector<std::string>& errors) {
  TomlReader r(t, where, errors);
  ObstacleData o;
  o.line = r.line();
  std::string shape;
  r.text("shape", shape);
  if (const auto s = shapeNamed(shape)) {
    o.shape = *s;
  } else {
    // The shape decides which keys are read and how the extent is measured, so an obstacle without
    // a known one is dropped here and takes no part in the block's later geometry checks.
    errors.push_back(fmt::format("line {}: {}: shape '{}' is not one of wall, ring, windmill, hoop, orb", o.line, where, shape));
    r.finish();
    return;
  }
  // Must come before the reads below: these are the hoop's own starting sizes, and the file's
  // length and depth are read over them.
  if (o.shape == ObstacleShape::Hoop) {
    o.length = 0.6f;
    o.depth = 0.35f;
  }
  r.number("angle", o.angle, -360.0f, 360.0f);
  r.number("z", o.z, 0.0f, 10000.0f);
  // Only the keys that mean something for the shape are asked for. Orbs take distance and size,
  // windmills span and speed; walls, rings and hoops take length and depth, and of those only
  // walls and rings can slide and sink.
  if (o.shape == ObstacleShape::Orb) {
    r.number("distance", o.distance, 0.0f, 50.0f);
    r.number("size", o.size, 0.05f, 20.0f);
  } else if (o.shape != ObstacleShape::Windmill) {
    r.number("length", o.length, 0.1f, 1000.0f);
    r.number("depth", o.depth, 0.05f, 10.0f);
  }
  if (o.shape == ObstacleShape::Wall) r.number("width", o.width, 1.0f, 359.0f);
  if (o.shape == ObstacleShape::Wall || o.shape == ObstacleShape::Ring) {
    r.number("slide", o.slide, -180.0f, 180.0f);
    r.number("period", o.period, 0.2f, 60.0f);
    r.number("phase", o.phase, 0.0f, 1.0f);
    r.number("sink", o.sink, 0.0f, 6.0f);
    r.number("pulse", o.pulse, 0.2f, 60.0f);
  }
  if (o.shape == ObstacleShape::Ring) r.number("opening", o.opening, 10.0f, 350.0f);
  if (o.shape == ObstacleShape::Windmill) {
    r.number("span", o.span, 0.5f, 20.0f);
    r.number("speed", o.speed, -2000.0f, 2000.0f);
  }
  r.finish();
  block.obstacles.push_back(o);
}

void readSpans(TomlReader& r, std::string_view key, bool outside, BlockData& block, std::vector<std::string>& errors,
               const std::string& where) {
  const toml::node* n = r.get(key);
  if (!n) return;
  const toml::array* a = n->as_array();
  if (!a) {
    errors.push_back(fmt::format("line {}: {}: {} must be a list of [from, to] pairs", n->source().begin.line, where, key));
    return;
  }
  for (const toml::node& e : *a) {
    const toml::array* pair = e.as_array();
    // Whole numbers convert to double here, so [0, 40] is as good as [0.0, 40.0]. A value that is
    // no pair, or holds something other than numbers, leaves both ends empty and falls into the
    // error below.
    const auto from = pair && pair->size() == 2 ? (*pair)[0].value<double>() : std::nullopt;
    const auto to = pair && pair->size() == 2 ? (*pair)[1].value<double>() : std::nullopt;
    // Only the faulty pair is skipped: of [0, 20], [30, 30] and [40, 60], the middle one is
    // reported for having no extent and the other two are stored.
    if (!from || !to || *from < 0.0 || *to <= *from) {
      errors.push_back(fmt::format("line {}: {}: each {} entry is [from, to] with 0 <= from < to", e.source().begin.line,
                                   where, key));
      continue;
    }
    block.surfaces.push_back({outside, static_cast<float>(*from), static_cast<float>(*to)});
  }
}

void readBlock(const std::string& name, const toml::table& t, LevelData& level, std::vector<std::string>& errors) {
  BlockData b;
  b.name = name;
  const std::string where = fmt::format("[blocks.{}]", name);
  TomlReader r(t, where, errors);
  r.number("length", b.length, 1.0f, 2000.0f);
  // Tube spans go into the list before pipe spans, and outsideAt returns the first match. Where
  // the two touch, the tube therefore wins: with tube [0, 20] and pipe [20, 40], z = 20 counts as
  // inside.
  readSpans(r, "tube", false, b, errors, where);
  readSpans(r, "pipe", true, b, errors, where);
  // A block with no usable span becomes a tube along its whole length, so length must have been
  // read by now. A block of length 40 with neither key gets the inside span 0 to 40.
  if (b.surfaces.empty()) b.surfaces.push_back({false, 0.0f, b.length});
  if (const toml::node* n = r.get("obstacles")) {
    if (const toml::array* a = n->as_array()) {
      for (const toml::node& e : *a) {
        if (const toml::table* o = e.as_table()) readObstacle(*o, where, b, errors);
        else errors.push_back(fmt::format("line {}: {}: obstacles hold {{ shape = ..., ... }} tables", e.source().begin.line, where));
      }
    } else {
      errors.push_back(fmt::format("line {}: {}: obstacles must be a list", n->source().begin.line, where));
    }
  }
  if (const toml::node* n = r.get("section_break")) {
    if (const toml::table* st = n->as_table()) {
      SectionBreakData sb;
      TomlReader sr(*st, where + " section_break", errors);
      // This range is only a coarse limit, equal to the longest block allowed. The real one, the
      // length and surfaces of this block, is checked at the end of readBlock.
      sr.number("z", sb.z, 0.0f, 2000.0f);
      sr.text("message", sb.message);
      sr.text("message_touch", sb.messageTouch);
      sr.text("message_tilt", sb.messageTilt);
      sr.number("factor", sb.factor, 0.1f, 10.0f);
      sr.finish();
      b.sectionBreak = sb;
    } else {
      errors.push_back(fmt::format("line {}: {}: section_break must be {{ z = ..., message = ..., factor = ... }}",
                                   n->source().begin.line, where));
    }
  }
  r.finish();

  // Geometry checks a designer can act on.
  float covered = 0.0f;
  for (const SurfaceSpan& s : b.surfaces) {
    // The slack of 0.001 lets a span pass that overshoots the block's end by no more than float
    // rounding.
    if (s.to > b.length + 1e-3f)
      errors.push_back(fmt::format("line {}: {}: a surface reaches z = {} beyond the block's length {}", r.line(), where,
                                   s.to, b.length));
    covered = std::max(covered, s.to);
  }
  for (const ObstacleData& o : b.obstacles) {
    // Windmills and orbs are placed by their middle and reach half their span or size to either
    // side; the other shapes start at z and run forward by their length. An orb of size 4 at z = 1
    // covers -1 to 3 and is reported, while a wall of length 5 at z = 10 covers 10 to 15.
    const float reach = o.shape == ObstacleShape::Windmill ? o.span * 0.5f : o.size * 0.5f;
    const bool centred = o.shape == ObstacleShape::Windmill || o.shape == ObstacleShape::Orb;
    const float start = centred ? o.z - reach : o.z;
    const float end = centred ? o.z + reach : o.z + o.length;
    if (start < 0.0f || end > b.length)
      errors.push_back(fmt::format("line {}: {}: the obstacle spans z {} .. {}, outside the block (0 .. {})", o.line,
                                   where, start, end, b.length));
    // The negation asks whether there is any surface at z, not which kind: inside a tube the
    // optional holds false, which still counts as present. Dereferencing it here would reject
    // every obstacle in a tube.
    if (!b.outsideAt(o.z))
      errors.push_back(fmt::format("line {}: {}: no tube or pipe at z = {} to mount the obstacle on", o.line, where, o.z));
  }
  if (b.sectionBreak && (b.sectionBreak->z > b.length || !b.outsideAt(b.sectionBreak->z)))
    errors.push_back(fmt::format("line {}: {}: the section break at z = {} is not on the block's surface", r.line(),
                                 where, b.sectionBreak->z));
  // Stored whatever was reported above, so sections that name this block do not also complain that
  // it is undefined.
  level.blocks.push_back(std::move(b));
}

void readSection(const toml::table& t, int index, LevelData& level, std::vector<std::string>& errors) {
  SectionData s;
  const std::string where = fmt::format("[[sections]] #{}", index);
  TomlReader r(t, where, errors);
  // Kept in the section because the contrast check runs after this reader is gone and still has to
  // point at a line.
  s.line = r.line();
  r.text("name", s.name);
  r.number("length", s.length, 0.0f, 10000.0f);
  r.boolean("randomise_rotation", s.randomiseRotation);
  r.text("texture", s.texture);
  r.text("first", s.first);
  r.text("last", s.last);
  readNames(r, "blocks", s.blocks);
  // "keep" assigns nothing below, so the section stays in the mode SectionData starts with. An
  // unknown word does the same, but is reported.
  std::string mode = "keep";
  r.text("mode", mode);
  if (mode == "inside") s.mode = SectionMode::Inside;
  else if (mode == "outside") s.mode = SectionMode::Outside;
  else if (mode != "keep")
    errors.push_back(fmt::format("line {}: {}: mode '{}' is not inside, outside or keep", r.line(), where, mode));
  r.finish();
  // Numbering starts at 0, so a nameless first section becomes "Section0". The name is filled in
  // before the section is stored because the later checks use it in their messages.
  if (s.name.empty()) s.name = fmt::format("Section{}", index);
  if (s.blocks.empty())
    errors.push_back(fmt::format("line {}: {}: a section needs at least one entry in blocks", r.line(), where));
  level.sections.push_back(std::move(s));
}

// The glow is what colours a grid (its lines are hairlines); an obstacle as light as it melts into
// the tunnel however different the hues.
void checkContrast(const LevelData& level, std::vector<std::string>& errors) {
  const struct {
    const char* what;
    glm::vec4 colour;
  } parts[] = {{"obstacle_colour", level.tunnel.obstacleColour}, {"windmill_colour", level.tunnel.windmillColour}};
  for (const SectionData& s : level.sections) {
    // A section that names no texture is judged against the tunnel's own grid texture.
    const std::string_view name = s.texture.empty() ? kGridTextureName : std::string_view(s.texture);
    const TextureSettings* texture = level.findTexture(name);
    if (!texture) continue;  // reported with the references
    const float grid = lightness(texture->style.glow);
    for (const auto& part : parts) {
      const float l = lightness(part.colour);
      // The gap counts in both directions, so a colour much darker than the glow passes as well as
      // a much lighter one. A gap of exactly the minimum is enough.
      if (std::abs(l - grid) < kMinimumLightnessContrast)
        errors.push_back(fmt::format(
            "line {}: section {}: [tunnel] {} (lightness {:.0f}) is too close to the glow of [textures.{}] (lightness "
            "{:.0f}): obstacles need at least {:.0f} apart to stand out, so make the glow darker or the obstacles lighter",
            s.line, s.name, part.what, l, name, grid, kMinimumLightnessContrast));
    }
  }
}

// Runs after every table has been read, so a section may name blocks and textures defined further
// down the file. An empty first, last or texture means the key is not used and is no error.
void checkReferences(LevelData& level, std::vector<std::string>& errors) {
  for (const SectionData& s : level.sections) {
    auto check = [&](const std::string& name, const char* what) {
      if (!name.empty() && !level.findBlock(name))
        errors.push_back(fmt::format("section {}: {} names block '{}', which no [blocks.{}] table defines", s.name, what,
                                     name, name));
    };
    check(s.first, "first");
    check(s.last, "last");
    for (const std::string& b : s.blocks) check(b, "blocks");
    if (!s.texture.empty() && !level.findTexture(s.texture))
      errors.push_back(fmt::format("section {}: texture '{}' has no [textures.{}] table", s.name, s.texture, s.texture));
  }
  checkContrast(level, errors);
  if (level.sections.size() < 2)
    errors.push_back("the level needs a menu section and at least one run section ([[sections]] tables)");
  if (!level.findTexture(kGridTextureName))
    errors.push_back(fmt::format("the tunnel's own texture needs a [textures.{}] table", kGridTextureName));
}

}  // namespace

// Perceived lightness (CIE L*) of an sRGB colour, from 0 for black to 100 for white; alpha is
// ignored. The channels are made linear, weighted into one luminance, then put on a scale where
// equal steps look about equal. A grey of 0.5 has a luminance near 0.214 and a lightness near 53,
// which is why comparing raw channel values would mislead.
float lightness(const glm::vec4& colour) {
  auto linear = [](float c) { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); };
  const float y = 0.2126f * linear(colour.r) + 0.7152f * linear(colour.g) + 0.0722f * linear(colour.b);
  // The two branches meet at kEpsilon, where both give 8, so the result has no jump. Near black
  // the straight line is needed: the cube root formula would give -16 for a luminance of 0, and
  // the line gives 0.
  constexpr float kEpsilon = 216.0f / 24389.0f, kKappa = 24389.0f / 27.0f;
  return y > kEpsilon ? 116.0f * std::cbrt(y) - 16.0f : kKappa * y;
}

// True on a pipe, false in a tube, nullopt in a gap. Both ends of a span belong to it, and spans
// are tried in stored order, not by z.
std::optional<bool> BlockData::outsideAt(float z) const {
  for (const SurfaceSpan& s : surfaces)
    if (z >= s.from && z <= s.to) return s.outside;
  return std::nullopt;
}

// The pointer leads into the blocks vector, so adding a block can leave it dangling; look names up
// once loading is done. Names come from TOML keys, which are unique within a table, so one file
// cannot give two matches.
const BlockData* LevelData::findBlock(std::string_view name) const {
  for (const BlockData& b : blocks)
    if (b.name == name) return &b;
  return nullptr;
}

const TextureSettings* LevelData::findTexture(std::string_view name) const {
  for (const TextureSettings& t : textures)
    if (t.name == name) return &t;
  return nullptr;
}

LevelParse parseLevel(std::string_view tomlText) {
  LevelParse out;
  toml::table root;
  try {
    root = toml::parse(tomlText);
  } catch (const toml::parse_error& e) {
    out.errors.push_back(fmt::format("line {}: {}", e.source().begin.line, e.description()));
    return out;
  }
  TomlReader top(root, "the file", out.errors);
  // A file without one of these three tables keeps the defaults of its settings struct, and that
  // is no error.
  if (const toml::node* n = top.get("tunnel"); n && n->as_table()) readTunnel(*n->as_table(), out.level.tunnel, out.errors);
  if (const toml::node* n = top.get("player"); n && n->as_table()) readPlayer(*n->as_table(), out.level.player, out.errors);
  if (const toml::node* n = top.get("camera"); n && n->as_table()) readCamera(*n->as_table(), out.level.camera, out.errors);
  // toml++ keeps a table's entries sorted by key, so textures and blocks are stored, and their
  // mistakes reported, in order of name and not as written in the file. Sections are an array and
  // keep the file's order.
  if (const toml::node* n = top.get("textures"); n && n->as_table())
    for (const auto& [key, value] : *n->as_table()) {
      if (const toml::table* t = value.as_table()) readTexture(std::string(key.str()), *t, out.level, out.errors);
      else out.errors.push_back(fmt::format("line {}: textures.{} must be a table", value.source().begin.line, key.str()));
    }
  if (const toml::node* n = top.get("blocks"); n && n->as_table())
    for (const auto& [key, value] : *n->as_table()) {
      if (const toml::table* t = value.as_table()) readBlock(std::string(key.str()), *t, out.level, out.errors);
      else out.errors.push_back(fmt::format("line {}: blocks.{} must be a table", value.source().begin.line, key.str()));
    }
  if (const toml::node* n = top.get("sections")) {
    if (const toml::array* a = n->as_array()) {
      int index = 0;
      for (const toml::node& e : *a) {
        if (const toml::table* t = e.as_table()) readSection(*t, index, out.level, out.errors);
        // Counted for entries that are not tables too, so the number in a message is the entry's
        // place in the list.
        ++index;
      }
    } else {
      out.errors.push_back(fmt::format("line {}: sections must be written as [[sections]] tables", n->source().begin.line));
    }
  }
  top.finish();
  checkReferences(out.level, out.errors);
  return out;
}

}  // namespace scene
