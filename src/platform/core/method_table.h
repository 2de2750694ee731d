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
    auto it = methods_.find(std::string(name));
    return it == methods_.end() ? nullptr : &it->second;
  }

 private:
  std::unordered_map<std::string, Thunk> methods_;
};

}  // namespace engine
