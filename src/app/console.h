#pragma once
// The control console: one command per line in, exactly one JSON line out. Subsystems add their
// commands and snapshot fields; names are added over time, never renamed.
// Only the JSON library's declarations: the units that build answers include the library itself.
#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class Node;
class Scene;
}  // namespace engine

namespace app {

class Console {
 public:
  using Json = nlohmann::ordered_json;
  // `args` is the rest of the line after the command word (leading blanks removed).
  using Command = std::function<Json(std::string_view args)>;
  using SnapshotField = std::function<Json()>;
  using NodeFields = std::function<void(engine::Node&, Json&)>;

  explicit Console(engine::Scene& scene);

  void addCommand(std::string name, Command command);
  void addSnapshotField(std::string name, SnapshotField field);
  void addNodeFields(NodeFields fields);

  // Runs one line and returns the one-line JSON answer.
  [[nodiscard]] std::string execute(std::string_view line);
  [[nodiscard]] bool quitRequested() const { return quit_; }
  void requestQuit() { quit_ = true; }

  [[nodiscard]] Json snapshot() const;
  [[nodiscard]] Json describeNode(engine::Node& node) const;

 private:
  engine::Scene& scene_;
  std::map<std::string, Command, std::less<>> commands_;
  std::vector<std::pair<std::string, SnapshotField>> snapshotFields_;
  std::vector<NodeFields> nodeFields_;
  bool quit_ = false;
};

// Splits off the first word of `text`; `text` keeps the rest without leading blanks.
std::string_view nextWord(std::string_view& text);
Console::Json vec3Json(float x, float y, float z);
// A whole word read as a finite number, or as a count (a whole number, 0 or more); nullopt for
// anything else, trailing characters included.
std::optional<double> parseNumber(std::string_view word);
std::optional<long> parseCount(std::string_view word);
// The engine key code of a console key name ("space", "left", "a", ...).
std::optional<int> keyCode(std::string_view name);

}  // namespace app
