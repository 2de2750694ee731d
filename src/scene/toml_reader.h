#pragma once
// Reads one table of a TOML asset file, remembering the keys it was asked for so leftovers can be
// reported as typos. Every mistake goes to a shared list as "PLACE: WHERE: WHAT", so one parse
// reports all of a file's mistakes at once.
#include <glm/glm.hpp>
#include <toml++/toml.h>

#include <cstddef>
#include <fmt/format.h>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace scene {

class TomlReader {
 public:
  // With no `file`, places read "line N"; with one, "FILE: line N" (a node's own source path wins,
  // so keys taken from another file name it). `fallback` holds keys taken where `table` has none.
  TomlReader(const toml::table& table, std::string where, std::vector<std::string>& errors,
             std::optional<std::string_view> file = std::nullopt, const toml::table* fallback = nullptr)
      : table_(table), fallback_(fallback), file_(file), where_(std::move(where)), errors_(errors) {}

  const toml::node* get(std::string_view key);
  void error(const toml::node& n, std::string_view what);
  [[nodiscard]] std::string place(const toml::source_region& region) const;
  // Call when done: anything not asked for is a typo, or a key a `kind` of table does not take.
  void finish(std::string_view kind = {});

  bool text(std::string_view key, std::string& out);
  void integer(std::string_view key, int& out, int min, int max);
  template <typename T>
  void boolean(std::string_view key, T& out) {
    const toml::node* n = get(key);
    if (!n) return;
    if (const auto* b = n->as_boolean()) out = b->get();
    else error(*n, fmt::format("{} must be true or false", key));
  }
  template <typename T>
  void number(std::string_view key, T& out, float min, float max) {
    const toml::node* n = get(key);
    if (!n) return;
    const auto v = finite(*n);
    if (!v) {
      error(*n, fmt::format("{} must be a number", key));
      return;
    }
    if (*v < min || *v > max) {
      error(*n, fmt::format("{} = {} is outside {} .. {}", key, *v, min, max));
      return;
    }
    out = static_cast<float>(*v);
  }
  template <int N>
  bool vector(std::string_view key, glm::vec<N, float>& out, float min, float max) {
    const toml::node* n = get(key);
    if (!n) return false;
    const toml::array* a = n->as_array();
    if (!a || a->size() != static_cast<std::size_t>(N)) {
      error(*n, fmt::format("{} must be a list of {} numbers", key, N));
      return false;
    }
    glm::vec<N, float> v{};
    for (int i = 0; i < N; ++i) {
      const auto x = finite((*a)[static_cast<std::size_t>(i)]);
      if (!x || *x < min || *x > max) {
        error(*n, fmt::format("{}[{}] must be a number in {} .. {}", key, i, min, max));
        return false;
      }
      v[i] = static_cast<float>(*x);
    }
    out = v;
    return true;
  }

  [[nodiscard]] int line() const { return static_cast<int>(table_.source().begin.line); }

  // A number (whole or not) that is neither infinite nor NaN.
  static std::optional<double> finite(const toml::node& n);

 private:
  const toml::table& table_;
  const toml::table* fallback_;
  std::optional<std::string_view> file_;
  std::string where_;
  std::vector<std::string>& errors_;
  std::set<std::string, std::less<>> seen_;
};

}  // namespace scene
