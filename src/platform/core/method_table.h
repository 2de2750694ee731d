#pragma once
// Per-class tables of methods callable by name: delayed calls ("OnEnterStateContinue") and host
// messages ("VideoCompleteCallback") resolve through these instead of string switches.
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <unordered_map>

namespace engine {

class Component;

class MethodTable {
 public:
  using Thunk = std::function<void(Component&, const std::string* arg)>;

  // Build a table from member functions taking nothing or one string argument.
  template <typename C>
  struct Entry {
    std::string name;
    Thunk thunk;
    Entry(std::string n, void (C::*m)())
        : name(std::move(n)), thunk([m](Component& c, const std::string*) { (static_cast<C&>(c).*m)(); }) {}
    Entry(std::string n, void (C::*m)(const std::string&))
        : name(std::move(n)), thunk([m](Component& c, const std::string* arg) {
            static const std::string empty;
            (static_cast<C&>(c).*m)(arg ? *arg : empty);
          }) {}
    Entry(std::string n, void (C::*m)(std::string))
        : name(std::move(n)), thunk([m](Component& c, const std::string* arg) {
            (static_cast<C&>(c).*m)(arg ? *arg : std::string());
          }) {}
  };

  MethodTable() = default;
  template <typename C>
  static MethodTable of(std::initializer_list<Entry<C>> entries, const MethodTable* base = nullptr) {
    MethodTable t;
    if (base) t.methods_ = base->methods_;
    for (const auto& e : entries) t.methods_[e.name] = e.thunk;
    return t;
  }

  [[nodiscard]] const Thunk* find(std::string_view name) const {
    auto it = methods_.find(name);
    return it == methods_.end() ? nullptr : &it->second;
  }
  // The table's own copy of `name` (it lives as long as the table), or empty when absent: a
  // caller can keep the name without copying it.
  [[nodiscard]] std::string_view storedName(std::string_view name) const {
    auto it = methods_.find(name);
    return it == methods_.end() ? std::string_view() : std::string_view(it->first);
  }

 private:
  // Looked up by string_view without building a std::string: delayed calls resolve every frame.
  struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
  };
  std::unordered_map<std::string, Thunk, NameHash, std::equal_to<>> methods_;
};

}  // namespace engine
