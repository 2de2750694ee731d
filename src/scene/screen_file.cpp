/*
 * Turns TOML text into a UI theme and into flat lists of screen elements, gathering mistakes as
 * messages instead of stopping at the first bad key. The theme is parsed before the screens,
 * because an element's colour names, font size names and styles are looked up in it. A screen is
 * walked in file order: each node is read through a reader that falls back to its style, checked
 * against the paths accepted so far, and appended; a template it names is then expanded below it
 * by the same walk. Links from an element to nodes below it are checked once the walk has ended,
 * when the accepted paths are complete. Styles stay as raw TOML keys owned by the theme, so the
 * theme must outlive the parsing of a screen.
 */
#include "scene/screen_file.h"

#include "scene/toml_reader.h"

#include <array>
#include <set>
#include <utility>

namespace scene {

// Points into the parsed canvas.toml, kept alive with it, so messages keep the style's own lines
// (toml++ does not copy source places with a node).
struct StyleTable {
  // Shares ownership of the whole parsed file; every style of one theme holds the same pointer, so
  // the table lives as long as any style does.
  std::shared_ptr<const toml::table> file;
  // Not owned: a table inside `file`, valid only while `file` is held.
  const toml::table* keys = nullptr;
};

namespace {

using Errors = std::vector<std::string>;
using Values = std::map<std::string, std::string, std::less<>>;

// Both the lookup and the list of names in the error message come from this table, so a new type
// needs one row here. The size is written out: an extra row without raising it fails to compile,
// and a size too large leaves rows with empty names.
constexpr std::array<std::pair<std::string_view, ElementType>, 7> kTypes{{
    {"group", ElementType::Group},
    {"image", ElementType::Image},
    {"text", ElementType::Text},
    {"button", ElementType::Button},
    {"input", ElementType::Input},
    {"slider", ElementType::Slider},
    {"toggle", ElementType::Toggle},
}};

constexpr std::array<std::pair<std::string_view, engine::ui::TextAlign>, 9> kAligns{{
    {"upper_left", engine::ui::TextAlign::UpperLeft},
    {"upper_center", engine::ui::TextAlign::UpperCenter},
    {"upper_right", engine::ui::TextAlign::UpperRight},
    {"middle_left", engine::ui::TextAlign::MiddleLeft},
    {"middle_center", engine::ui::TextAlign::MiddleCenter},
    {"middle_right", engine::ui::TextAlign::MiddleRight},
    {"lower_left", engine::ui::TextAlign::LowerLeft},
    {"lower_center", engine::ui::TextAlign::LowerCenter},
    {"lower_right", engine::ui::TextAlign::LowerRight},
}};

// Joins the names in table order for messages: the first gets no separator, later ones get ", " in
// front, giving "group, image, text" and so on.
template <typename T, std::size_t N>
std::string namesOf(const std::array<std::pair<std::string_view, T>, N>& table) {
  std::string out;
  for (const auto& [name, value] : table) out += (out.empty() ? "" : ", ") + std::string(name);
  return out;
}

// Reads one element's keys; `style` holds keys taken where the element has none, `values` fill the
// "{key}"s of a template's texts.
class ElementReader : public TomlReader {
 public:
  // `theme` may be null, in which case names of colours and sizes can't be resolved. Without
  // `values`, braces in texts stay as they are written. The tables and maps passed in are kept as
  // pointers and must outlive the reader.
  ElementReader(const toml::table& table, std::string_view file, std::string where, const UiTheme* theme,
                Errors& errors, const toml::table* style = nullptr, const Values* values = nullptr)
      : TomlReader(table, std::move(where), errors, file, style), values_(values), theme_(theme) {}

  void finish() { TomlReader::finish(typeName_); }
  void setTypeName(std::string_view type) { typeName_ = type; }

  // Hides the base reader's version, so every text read through this class gets its placeholders
  // filled, `type`, `texture` and `command` included. Names of colours, sizes and components are
  // taken straight from their nodes and are not filled.
  bool text(std::string_view key, std::string& out) {
    if (!TomlReader::text(key, out)) return false;
    return !values_ || substitute(*get(key), out);
  }

  // Replaces every "{name}" with the item's value; false (reported) when one has none.
  bool substitute(const toml::node& n, std::string& text) {
    // A missing value doesn't end the loop, so one pass reports every placeholder that lacks one.
    bool complete = true;
    for (std::size_t open = text.find('{'); open != std::string::npos; open = text.find('{', open)) {
      const std::size_t close = text.find('}', open);
      // A brace that is never closed is plain text: the rest stays unchanged and is not reported.
      if (close == std::string::npos) break;
      const std::string name = text.substr(open + 1, close - open - 1);
      const auto it = values_->find(name);
      if (it == values_->end()) {
        error(n, fmt::format("'{{{}}}' has no value in this item's values", name));
        complete = false;
        // The unknown placeholder is left in the text, and the search goes on behind it; without
        // this step the loop would find the same brace again forever.
        open = close + 1;
        continue;
      }
      text.replace(open, close - open + 1, it->second);
      // Skips the inserted value, so braces inside it are not expanded. With a = "{b}", the text
      // "x{a}y" becomes "x{b}y" and the search resumes at "y".
      open += it->second.size();
    }
    return complete;
  }
  // A colour: a name from canvas.toml's [colours], or [r, g, b] or [r, g, b, a] in 0 .. 1.
  void colour(std::string_view key, std::optional<glm::vec4>& out) {
    // On a missing key or any error `out` keeps what it held, so an unset optional still means
    // that no colour was given.
    const toml::node* n = get(key);
    if (!n) return;
    if (const auto* name = n->as_string()) {
      if (!theme_) {
        error(*n, fmt::format("{}: a colour named in [colours] must be written as a list of numbers there", key));
        return;
      }
      if (const auto it = theme_->colours.find(name->get()); it != theme_->colours.end()) out = it->second;
      else error(*n, fmt::format("{} = '{}' is not a colour of canvas.toml's [colours]", key, name->get()));
      return;
    }
    const auto c = colourList(*n);
    if (!c) {
      error(*n, fmt::format("{} must be a colour name or a list of 3 or 4 numbers in 0 .. 1", key));
      return;
    }
    out = *c;
  }
  // A font size: a whole number of canvas units, or a name from canvas.toml's [font_sizes].
  void fontSize(std::string_view key, std::optional<int>& out) {
    const toml::node* n = get(key);
    if (!n) return;
    if (const auto* name = n->as_string()) {
      // With no theme, any name falls through to the error below.
      if (theme_)
        if (const auto it = theme_->fontSizes.find(name->get()); it != theme_->fontSizes.end()) {
          out = it->second;
          return;
        }
      error(*n, fmt::format("{} = '{}' is not a size of canvas.toml's [font_sizes]", key, name->get()));
      return;
    }
    const auto v = n->as_integer();
    // The range is checked on TOML's 64-bit integer, before the cast to int, so a huge number is
    // refused rather than wrapped. A value written as 12.0 is a float in TOML and is refused too.
    if (!v || v->get() < 4 || v->get() > 400) {
      error(*n, fmt::format("{} must be a whole number in 4 .. 400 or a name of [font_sizes]", key));
      return;
    }
    out = static_cast<int>(v->get());
  }

  // Static, so that the theme's own [colours] can be read with the same rules before there are any
  // names to resolve.
  static std::optional<glm::vec4> colourList(const toml::node& n) {
    const toml::array* a = n.as_array();
    if (!a || (a->size() != 3 && a->size() != 4)) return std::nullopt;
    // Alpha starts at 1, so a list of three is opaque: [0.2, 0.4, 0.6] gives (0.2, 0.4, 0.6, 1).
    glm::vec4 c{1.0f};
    for (std::size_t i = 0; i < a->size(); ++i) {
      const auto x = finite((*a)[i]);
      if (!x || *x < 0.0 || *x > 1.0) return std::nullopt;
      c[static_cast<int>(i)] = static_cast<float>(*x);
    }
    return c;
  }

 private:
  const Values* values_;
  const UiTheme* theme_;
  std::string typeName_;
};

// Exact, case-sensitive match; nullopt lets the caller report the name along with the allowed
// ones.
template <typename T, std::size_t N>
std::optional<T> lookup(const std::array<std::pair<std::string_view, T>, N>& table, std::string_view name) {
  for (const auto& [n, value] : table)
    if (n == name) return value;
  return std::nullopt;
}

// Every key an element may hold; `path` and `template` are read by the file's walk.
void readElement(ElementReader& r, ElementSpec& e, const UiVocabulary& vocabulary) {
  // An element that states no type is a group. The type is settled first because it decides which
  // of the keys below are asked for.
  std::string type = "group";
  const toml::node* typeNode = r.get("type");
  r.text("type", type);
  if (const auto t = lookup(kTypes, type)) {
    e.type = *t;
    r.setTypeName(type);
  } else if (typeNode) {
    r.error(*typeNode, fmt::format("type '{}' is not one of {}", type, namesOf(kTypes)));
  }
  r.boolean("active", e.active);

  // Whether each key was given matters as well as its value, since the combinations are checked
  // below. Keys from the style count here too: an anchor in the style clashes with a stretch in
  // the element.
  const bool anchored = r.vector("anchor", e.anchor, -1.0f, 2.0f);
  const bool sized = r.vector("size", e.size, 0.0f, 10000.0f);
  const bool positioned = r.vector("position", e.position, -10000.0f, 10000.0f);
  const bool pivoted = r.vector("pivot", e.pivot, -1.0f, 2.0f);
  const toml::node* stretchNode = r.get("stretch");
  r.vector("stretch", e.stretch, -10000.0f, 10000.0f);
  e.placed = anchored;
  if (stretchNode && anchored) r.error(*stretchNode, "give either stretch (margins) or anchor with size, not both");
  // One message is enough for the group, placed at the first of size, position and pivot that was
  // given.
  if (!anchored && (sized || positioned || pivoted))
    if (const toml::node* n = r.get(sized ? "size" : positioned ? "position" : "pivot"))
      r.error(*n, "size, position and pivot need an anchor; without one the element stretches over its parent");

  // The types that have a picture of their own. A text also reads `colour`, but into its text
  // settings, so the two branches must not both run for one element.
  const bool drawn = e.type == ElementType::Image || e.type == ElementType::Button || e.type == ElementType::Input ||
                     e.type == ElementType::Slider || e.type == ElementType::Toggle;
  if (drawn) {
    r.colour("colour", e.image.colour);
    r.colour("gradient_bottom", e.image.gradientBottom);
    r.number("corner_radius", e.image.cornerRadius, 0.0f, 1000.0f);
    r.number("outline_width", e.image.outlineWidth, 0.0f, 100.0f);
    r.colour("outline_colour", e.image.outlineColour);
    // An empty checker in the vocabulary means that any texture name is accepted. The check is
    // also skipped when reading the text failed, as that has been reported already.
    if (const toml::node* n = r.get("texture"); n && r.text("texture", e.image.texture))
      if (vocabulary.isTexture && !vocabulary.isTexture(e.image.texture))
        r.error(*n, fmt::format("texture '{}' is not one of the pictures painted in ui_textures", e.image.texture));
  }
  // Texts keep this flag in the image settings as well, although they read no other image key.
  if (drawn || e.type == ElementType::Text) r.boolean("raycast", e.image.raycast);

  if (e.type == ElementType::Text) {
    r.text("text", e.text.text);
    r.fontSize("font_size", e.text.fontSize);
    r.colour("colour", e.text.colour);
    r.colour("shadow", e.text.shadow);
    r.boolean("bold", e.text.bold);
    r.boolean("wrap", e.text.wrap);
    std::string align;
    if (const toml::node* n = r.get("align"); n && r.text("align", align)) {
      if (const auto a = lookup(kAligns, align)) e.text.align = *a;
      else r.error(*n, fmt::format("align '{}' is not one of {}", align, namesOf(kAligns)));
    }
  }
  if (e.type == ElementType::Slider) {
    r.number("min_value", e.minValue, -1e6f, 1e6f);
    r.number("max_value", e.maxValue, -1e6f, 1e6f);
    r.number("step", e.step, 1e-4f, 1e6f);
    r.boolean("whole_numbers", e.wholeNumbers);
    r.colour("fill_colour", e.fillColour);
    r.colour("handle_colour", e.handleColour);
    r.number("handle_size", e.handleSize, 0.0f, 1000.0f);
    // Compared only after both ends are read, so their order in the file doesn't matter. Equal
    // ends are refused: 5 to 5 leaves the slider no range.
    if (const toml::node* n = r.get("max_value"); n && e.maxValue <= e.minValue)
      r.error(*n, "max_value must be above min_value");
  }
  if (e.type == ElementType::Toggle) r.colour("check_colour", e.checkColour);
  // The label reuses the fields of a text element under other key names, as `colour` already means
  // the picture behind it.
  if (e.type == ElementType::Button || e.type == ElementType::Toggle) {
    r.text("label", e.text.text);
    r.fontSize("label_size", e.text.fontSize);
    r.colour("label_colour", e.text.colour);
    r.colour("label_shadow", e.text.shadow);
    r.boolean("label_bold", e.text.bold);
  }
  if (e.type == ElementType::Button) {
    r.text("target", e.target);
    r.text("command", e.command);
  }
  if (e.type == ElementType::Input)
    if (const toml::node* n = r.get("character_limit")) {
      const auto* v = n->as_integer();
      if (v && v->get() >= 0 && v->get() <= 1000) e.characterLimit = static_cast<int>(v->get());
      else r.error(*n, "character_limit must be a whole number in 0 .. 1000 (0: no limit)");
    }

  // Mentioning any of the three keys below makes the element a group, whatever its value: `alpha =
  // 1.0` is enough, and it wins over `group = false`.
  r.boolean("group", e.group);
  for (std::string_view key : {"alpha", "blocks_raycasts", "interactable"})
    if (r.get(key)) e.group = true;
  r.number("alpha", e.alpha, 0.0f, 1.0f);
  r.boolean("blocks_raycasts", e.blocksRaycasts);
  r.boolean("interactable", e.interactable);

  if (const toml::node* n = r.get("components")) {
    const toml::array* a = n->as_array();
    if (!a) r.error(*n, "components must be a list of component names");
    else
      for (const toml::node& c : *a) {
        const auto* s = c.as_string();
        if (!s) r.error(c, "components must hold quoted component names");
        else if (vocabulary.isComponent && !vocabulary.isComponent(s->get()))
          r.error(c, fmt::format("component '{}' is not one the game knows", s->get()));
        else e.components.push_back(s->get());
      }
  }
  // The target may stand later in the file, so it can't be checked yet. The line is kept for the
  // message that ScreenWalk::run may have to write after the walk.
  if (const toml::node* n = r.get("default_selected"); n && r.text("default_selected", e.defaultSelected))
    e.defaultSelectedLine = static_cast<int>(n->source().begin.line);
  if (const toml::node* n = r.get("back"); n && r.text("back", e.back))
    e.backLine = static_cast<int>(n->source().begin.line);
  r.text("back_command", e.backCommand);
}

// The style a node names, or null (reported) when canvas.toml has none of that name.
const toml::table* styleOf(const toml::table& element, const UiTheme& theme, ElementReader& r) {
  // The name is read from the element's own table by a reader that has no style yet, since this
  // result is what the full reader is built with. The returned table belongs to the theme.
  std::string style;
  const toml::node* n = element.get("style");
  if (!n || !r.text("style", style)) return nullptr;
  const auto it = theme.styles.find(style);
  if (it != theme.styles.end()) return it->second->keys;
  r.error(*n, fmt::format("style '{}' is not one of canvas.toml's [styles]", style));
  return nullptr;
}

// State for one screen: the accepted paths and the template table are shared by all levels of the
// recursion. It holds references and views only, so the parsed table, the theme and the output
// must outlive it.
class ScreenWalk {
 public:
  ScreenWalk(std::string_view file, const UiTheme& theme, const UiVocabulary& vocabulary, ScreenParse& out)
      : file_(file), theme_(theme), vocabulary_(vocabulary), out_(out) {}

  void run(const toml::table& root) {
    ElementReader top(root, file_, "file", &theme_, out_.errors);
    const toml::node* templates = top.get("templates");
    if (templates && !templates->is_table()) top.error(*templates, "templates must be a table of element lists");
    // Stays null when the file has no templates or they have the wrong type; naming a template is
    // then reported at the node that does so.
    templates_ = templates ? templates->as_table() : nullptr;
    const toml::node* nodes = top.get("node");
    top.finish();
    if (!nodes) {
      out_.errors.push_back(fmt::format("{}: line 1: the file holds no [[node]]", file_));
      return;
    }
    const toml::array* list = nodes->as_array();
    // toml++ answers false for an empty array too, so `node = []` is refused here. Past this check
    // every entry is a table, which the dereference in the loop relies on.
    if (!list || !list->is_array_of_tables()) {
      top.error(*nodes, "node must be written as [[node]] tables");
      return;
    }
    // Top-level nodes have no prefix and no values, so braces in their texts are left alone.
    for (const toml::node& n : *list) element(*n.as_table(), "", nullptr);
    // Runs after the walk because a target may come later than the element naming it. Targets are
    // relative: "Panel/Play" on "MainMenu" must match the accepted path "MainMenu/Panel/Play".
    for (const ElementSpec& e : out_.screen.elements)
      if (!e.defaultSelected.empty() && !known_.contains(e.path + "/" + e.defaultSelected))
        out_.errors.push_back(fmt::format("{}: line {}: {}: default_selected '{}' is no node below it", file_,
                                          e.defaultSelectedLine,
                                          e.path, e.defaultSelected));
    for (const ElementSpec& e : out_.screen.elements)
      if (!e.back.empty() && !known_.contains(e.path + "/" + e.back))
        out_.errors.push_back(
            fmt::format("{}: line {}: {}: back '{}' is no node below it", file_, e.backLine, e.path, e.back));
  }

 private:
  // `prefix` is the path of the node whose template is being expanded, and `values` are that
  // node's values. Both are empty or null for nodes written directly in the file.
  void element(const toml::table& raw, std::string_view prefix, const Values* values) {
    const int line = static_cast<int>(raw.source().begin.line);
    std::string path;
    // The same table is read by three readers in turn: this one finds the path, the next one finds
    // the style with the path in its messages, and the last has both and reads everything else.
    ElementReader pathReader(raw, file_, "[[node]]", &theme_, out_.errors);
    // Names of nodes are the console's path parts: none empty.
    if (!pathReader.text("path", path) || path.empty() || path.front() == '/' || path.back() == '/' ||
        path.find("//") != std::string::npos) {
      const toml::node* given = raw.get("path");
      out_.errors.push_back(fmt::format("{}: [[node]]: every node needs a path such as \"MainMenu/Panel/Title\"",
                                        pathReader.place(given ? given->source() : raw.source())));
      // Without a usable path the node can't be placed or named, so it is dropped along with any
      // template it uses.
      return;
    }
    // A template's paths are relative to the node using it: "Label" used by "Menu/Row1" becomes
    // "Menu/Row1/Label". The rules above were applied to the relative part alone.
    if (!prefix.empty()) path = std::string(prefix) + "/" + path;

    ElementReader styleReader(raw, file_, path, &theme_, out_.errors);
    const toml::table* style = styleOf(raw, theme_, styleReader);
    ElementReader r(raw, file_, path, &theme_, out_.errors, style, values);
    // Asked for again through this reader, as it is the one whose `finish` is called. The path is
    // known to be present, so the node can be used for messages below without a null check.
    const toml::node* pathNode = r.get("path");
    r.get("style");

    ElementSpec e;
    e.path = path;
    e.file = std::string(file_);
    e.line = line;
    readElement(r, e, vocabulary_);

    std::string templateName;
    const toml::node* templateNode = r.get("template");
    r.text("template", templateName);
    // These fill the texts of this node's template, not its own texts, which use the `values`
    // passed in. A nested template sees only the values of the node that uses it, so outer ones
    // must be repeated there.
    Values itemValues;
    if (const toml::node* v = r.get("values")) {
      if (const toml::table* t = v->as_table()) {
        for (const auto& [key, value] : *t) {
          if (const auto* s = value.as_string()) itemValues.emplace(std::string(key.str()), s->get());
          else r.error(value, fmt::format("values.{} must be a quoted text", key.str()));
        }
      } else {
        r.error(*v, "values must be a table of texts");
      }
    }
    // Comes after the last key has been asked for; a new key must be read above this line.
    r.finish();

    // A path without a slash is a root and needs no parent. The path is inserted only once its
    // parent is found, so a refused node also makes its children report a missing parent. Accepted
    // elements therefore stand in the list with parents before children and no path twice.
    const auto slash = path.rfind('/');
    if (slash != std::string::npos && !known_.contains(path.substr(0, slash)))
      r.error(*pathNode, fmt::format("the parent '{}' must come earlier in the file", path.substr(0, slash)));
    else if (!known_.insert(path).second)
      r.error(*pathNode, "a node with this path is already in the file");
    else out_.screen.elements.push_back(std::move(e));

    if (!templateNode) return;
    const toml::node* nodes = templates_ ? templates_->get(templateName) : nullptr;
    const toml::array* list = nodes ? nodes->as_array() : nullptr;
    if (!list || !list->is_array_of_tables()) {
      r.error(*templateNode,
              fmt::format("template '{}' is not a [[templates.{}]] list in this file", templateName, templateName));
      return;
    }
    // Expanded at once, so the template's elements directly follow their owner in the list. The
    // values are passed even when empty, so a placeholder in a template whose user gives no values
    // is reported instead of being shown as written.
    for (const toml::node& n : *list) element(*n.as_table(), path, &itemValues);
  }

  std::string_view file_;
  const UiTheme& theme_;
  const UiVocabulary& vocabulary_;
  ScreenParse& out_;
  const toml::table* templates_ = nullptr;
  std::set<std::string> known_;
};

// A syntax error ends the parse, so it gives a single message and nullopt. An empty text is valid
// TOML and gives an empty table.
std::optional<toml::table> parseToml(std::string_view text, std::string_view file, Errors& errors) {
  try {
    return toml::parse(text, file);
  } catch (const toml::parse_error& e) {
    errors.push_back(fmt::format("{}: line {}: {}", file, e.source().begin.line, e.description()));
    return std::nullopt;
  }
}

}  // namespace

ThemeParse parseUiTheme(std::string_view tomlText, std::string_view file, const UiVocabulary& vocabulary) {
  ThemeParse out;
  auto parsed = parseToml(tomlText, file, out.errors);
  if (!parsed) return out;
  // Moved into shared ownership before any pointer into it is taken, because the styles keep
  // pointing at its tables after this function returns.
  const auto root = std::make_shared<const toml::table>(std::move(*parsed));
  ElementReader top(*root, file, "file", nullptr, out.errors);
  if (const toml::node* n = top.get("screens")) {
    const toml::array* a = n->as_array();
    if (!a) top.error(*n, "screens must be a list of screen file names, back to front");
    else
      for (const toml::node& s : *a) {
        const auto* name = s.as_string();
        if (name) {
          // The two lists run in parallel: entry i of one belongs to entry i of the other. A bad
          // entry is added to neither.
          out.theme.screens.push_back(name->get());
          out.theme.screenLines.push_back(static_cast<int>(s.source().begin.line));
        } else top.error(s, "screens must hold quoted file names such as \"main_menu.toml\"");
      }
  } else {
    out.errors.push_back(fmt::format("{}: line 1: screens = [...] must list the screen files, back to front", file));
  }
  // The table may be left out; only a value of the wrong type is reported. A bad colour is skipped
  // and the others are kept.
  if (const toml::node* n = top.get("colours"); n && n->as_table()) {
    for (const auto& [key, value] : *n->as_table()) {
      if (const auto c = ElementReader::colourList(value)) out.theme.colours.emplace(std::string(key.str()), *c);
      else top.error(value, fmt::format("colours.{} must be a list of 3 or 4 numbers in 0 .. 1", key.str()));
    }
  } else if (n) {
    top.error(*n, "colours must be a table of name = [r, g, b, a]");
  }
  if (const toml::node* n = top.get("font_sizes"); n && n->as_table()) {
    for (const auto& [key, value] : *n->as_table()) {
      const auto* v = value.as_integer();
      if (v && v->get() >= 4 && v->get() <= 400)
        out.theme.fontSizes.emplace(std::string(key.str()), static_cast<int>(v->get()));
      else top.error(value, fmt::format("font_sizes.{} must be a whole number in 4 .. 400", key.str()));
    }
  } else if (n) {
    top.error(*n, "font_sizes must be a table of name = size");
  }
  // Must stay below the colours and font sizes: the reader for each style resolves names in the
  // theme as filled so far.
  if (const toml::node* n = top.get("styles"); n && n->as_table()) {
    for (const auto& [key, value] : *n->as_table()) {
      const toml::table* t = value.as_table();
      if (!t) {
        top.error(value, fmt::format("styles.{} must be a table of element keys", key.str()));
        continue;
      }
      // Checked here, against the colours and sizes above, so a mistake names the style's own line.
      ElementReader r(*t, file, fmt::format("[styles.{}]", key.str()), &out.theme, out.errors);
      // Only the checks matter here. The style is stored as its raw keys and read again for each
      // element using it, where the element's own keys come first. A style that gives no type is
      // checked as a group.
      ElementSpec unused;
      readElement(r, unused, vocabulary);
      r.finish();
      // Stored even when its keys had errors, so that screens using it don't add an unknown style
      // to the messages.
      out.theme.styles.emplace(std::string(key.str()), std::make_shared<StyleTable>(StyleTable{root, t}));
    }
  } else if (n) {
    top.error(*n, "styles must be a table of [styles.NAME] tables");
  }
  top.finish();
  return out;
}

ScreenParse parseScreen(std::string_view tomlText, std::string_view file, const UiTheme& theme,
                        const UiVocabulary& vocabulary) {
  ScreenParse out;
  // Set before parsing, so a screen that fails to parse still carries its file name.
  out.screen.name = std::string(file);
  const auto root = parseToml(tomlText, file, out.errors);
  if (!root) return out;
  // The walk keeps pointers into `root`, which outlives it here; what it leaves in `out` is the
  // list of elements and the messages.
  ScreenWalk(file, theme, vocabulary, out).run(*root);
  return out;
}

}  // namespace scene
