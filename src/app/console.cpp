/*
 * Turns text lines into JSON answers. execute() cuts off the first word, finds its handler in the
 * command table and passes on the remaining text, which the handler splits further with nextWord()
 * and the parse functions. Mistakes come back as an object with an `error` key, so a bad line
 * still gets an answer. The constructor registers the built-in commands and snapshot fields; other
 * code extends the same tables through the add methods.
 */
#include "app/console.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>

#include "platform/core/input.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/store/key_value_store.h"

namespace app {

// Returns a view into the caller's text, so that text must outlive the word. "  key down a" gives
// "key" and leaves "down a"; empty or blank text gives an empty word and leaves nothing.
std::string_view nextWord(std::string_view& text) {
  auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  std::size_t i = 0;
  while (i < text.size() && isBlank(text[i])) ++i;
  std::size_t j = i;
  while (j < text.size() && !isBlank(text[j])) ++j;
  std::string_view word = text.substr(i, j - i);
  while (j < text.size() && isBlank(text[j])) ++j;
  text = text.substr(j);
  return word;
}

std::optional<double> parseNumber(std::string_view word) {
  double value = 0.0;
  const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
  // from_chars stops at the first character it cannot use, so comparing `end` refuses "5s". It
  // also accepts "inf" and "nan", which the finite test turns away.
  if (word.empty() || ec != std::errc() || end != word.data() + word.size() || !std::isfinite(value))
    return std::nullopt;
  return value;
}

// "3.5" fails because parsing stops at the point, "-1" parses but is refused for its sign, and a
// value too large for long is reported through `ec`.
std::optional<long> parseCount(std::string_view word) {
  long value = 0;
  const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (word.empty() || ec != std::errc() || end != word.data() + word.size() || value < 0) return std::nullopt;
  return value;
}

std::optional<int> keyCode(std::string_view name) {
  // The transparent comparison lets a string_view be looked up without first making a std::string.
  static const std::map<std::string, int, std::less<>> named = {
      {"space", engine::keys::kSpace}, {"escape", engine::keys::kEscape}, {"return", 13}, {"enter", 13},
      {"tab", 9},  {"backspace", 8},  {"left", engine::keys::kLeft},  {"right", engine::keys::kRight},
      {"up", engine::keys::kUp},      {"down", engine::keys::kDown}};
  if (auto it = named.find(name); it != named.end()) return it->second;
  if (name.size() == 1) {
    const char c = name[0];
    // Letters share the lower-case code, so "A" and "a" both give 97.
    if (c >= 'A' && c <= 'Z') return c - 'A' + 'a';
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return c;
  }
  return std::nullopt;
}

Console::Json vec3Json(float x, float y, float z) { return Console::Json::array({x, y, z}); }

// The handlers registered here capture `this`, so a console must stay at one address once built.
Console::Console(engine::Scene& scene) : scene_(scene) {
  addSnapshotField("frame", [this] { return Json(scene_.time().frameCount); });
  addSnapshotField("time", [this] { return Json(scene_.time().time); });
  addSnapshotField("realtime", [this] { return Json(scene_.time().unscaledTime); });
  addSnapshotField("timeScale", [this] { return Json(scene_.time().timeScale); });

  addCommand("snapshot", [this](std::string_view) { return snapshot(); });
  addCommand("node", [this](std::string_view args) -> Json {
    std::string_view rest = args;
    const std::string_view path = nextWord(rest);
    if (path.empty()) return {{"error", "usage: node PATH"}};
    engine::Node* node = scene_.findNode(path);
    if (!node) return {{"error", "no node at " + std::string(path)}};
    return describeNode(*node);
  });
  addCommand("store", [this](std::string_view) -> Json {
    Json out = Json::object();
    // A scene without a store service answers with an empty object, not an error.
    auto* store = scene_.service<engine::KeyValueStore>();
    if (!store) return out;
    // The visitor assigns whichever type the entry holds, so numbers stay numbers in the JSON and
    // text stays text.
    for (const auto& e : store->all())
      std::visit([&](const auto& v) { out[e.key] = v; }, e.value);
    return out;
  });
  addCommand("log", [](std::string_view args) -> Json {
    std::string_view rest = args;
    const std::string_view word = nextWord(rest);
    const auto count = word.empty() ? std::optional<long>(50) : parseCount(word);
    if (!count) return {{"error", "usage: log [N]"}};
    Json lines = Json::array();
    for (const auto& l : engine::log::recent(static_cast<std::size_t>(*count)))
      lines.push_back({{"level", engine::log::levelName(l.level)}, {"text", l.text}});
    return {{"lines", lines}};
  });
  addCommand("key", [this](std::string_view args) -> Json {
    std::string_view rest = args;
    const std::string_view action = nextWord(rest);
    const std::string_view name = nextWord(rest);
    // A missing or unknown key name gives nullopt, so one usage message covers a bad name and a
    // bad action. Past this check the last branch below can only be `press`.
    const auto code = keyCode(name);
    if (!code || (action != "down" && action != "up" && action != "press"))
      return {{"error", "usage: key down|up|press NAME (space, left, right, a, d, escape, ...)"}};
    auto& input = scene_.input();
    if (action == "down") input.keyDown(*code);
    else if (action == "up") input.keyUp(*code);
    else input.keyPress(*code);
    return {{"ok", true}};
  });
  addCommand("quit", [this](std::string_view) -> Json {
    // Only raises the flag: this command is still answered, and the loop that owns the console
    // stops when it next checks.
    quit_ = true;
    return {{"ok", true}};
  });
}

// Adding a name that exists replaces its handler.
void Console::addCommand(std::string name, Command command) { commands_[std::move(name)] = std::move(command); }

// A repeated name replaces the field where it stands. The vector and the ordered JSON type keep
// snapshot keys in the order they were first added.
void Console::addSnapshotField(std::string name, SnapshotField field) {
  for (auto& f : snapshotFields_)
    if (f.first == name) {
      f.second = std::move(field);
      return;
    }
  snapshotFields_.emplace_back(std::move(name), std::move(field));
}

void Console::addNodeFields(NodeFields fields) { nodeFields_.push_back(std::move(fields)); }

// An exception derived from std::exception thrown by a handler becomes an error answer, so one
// failing command does not end the session. The dump uses no indentation and escapes line breaks
// inside strings, which keeps each answer on one line.
std::string Console::execute(std::string_view line) {
  std::string_view rest = line;
  const std::string_view word = nextWord(rest);
  Json answer;
  if (word.empty()) {
    answer = {{"error", "empty command"}};
  } else if (auto it = commands_.find(word); it == commands_.end()) {
    answer = {{"error", "unknown command: " + std::string(word)}};
  } else {
    try {
      answer = it->second(rest);
    } catch (const std::exception& e) {
      answer = {{"error", std::string(word) + " failed: " + e.what()}};
    }
  }
  // Invalid UTF-8 from a node's text must not kill the console.
  return answer.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Fields are evaluated at the time of the call. If one throws, no partial snapshot is returned;
// through execute() the caller sees an error instead.
Console::Json Console::snapshot() const {
  Json out = Json::object();
  for (const auto& [name, field] : snapshotFields_) out[name] = field();
  return out;
}

Console::Json Console::describeNode(engine::Node& node) const {
  const auto p = node.localPosition();
  const auto r = node.localEulerAngles();
  const auto s = node.localScale();
  Json out = {{"path", node.path()},
              {"active", node.activeSelf()},
              {"activeInHierarchy", node.activeInHierarchy()},
              {"position", vec3Json(p.x, p.y, p.z)},
              {"rotation", vec3Json(r.x, r.y, r.z)},
              {"scale", vec3Json(s.x, s.y, s.z)}};
  // The extra fields run after the basic ones and in the order added, so they can extend or
  // overwrite what is already in `out`.
  for (const auto& f : nodeFields_) f(node, out);
  return out;
}

}  // namespace app
