/*
 * Looks up keys in one TOML table, checks each value's type and range, and collects mistakes
 * instead of stopping at the first. The typed reads go through get(), which records the key, and
 * finish() reports table keys missing from that record. An absent or rejected value leaves the
 * caller's variable untouched, so a default set beforehand survives.
 */
#include "scene/toml_reader.h"

#include <cmath>

namespace scene {

const toml::node* TomlReader::get(std::string_view key) {
  seen_.emplace(key);
  // The table's own entry hides the fallback's.
  if (const toml::node* n = table_.get(key)) return n;
  return fallback_ ? fallback_->get(key) : nullptr;
}

std::string TomlReader::place(const toml::source_region& region) const {
  if (!file_) return fmt::format("line {}", region.begin.line);
  const std::string_view file = region.path ? std::string_view(*region.path) : *file_;
  return fmt::format("{}: line {}", file, region.begin.line);
}

void TomlReader::error(const toml::node& n, std::string_view what) {
  errors_.push_back(fmt::format("{}: {}: {}", place(n.source()), where_, what));
}

void TomlReader::finish(std::string_view kind) {
  // Walks only the main table, so unread fallback keys are not reported.
  for (const auto& [key, value] : table_)
    if (!seen_.contains(key.str()))
      error(value, kind.empty() ? fmt::format("unknown key '{}'", key.str())
                                : fmt::format("unknown key '{}' for a {}", key.str(), kind));
}

bool TomlReader::text(std::string_view key, std::string& out) {
  const toml::node* n = get(key);
  if (!n) return false;
  if (const auto* s = n->as_string()) {
    out = s->get();
    return true;
  }
  error(*n, fmt::format("{} must be a quoted text", key));
  return false;
}

void TomlReader::integer(std::string_view key, int& out, int min, int max) {
  const toml::node* n = get(key);
  if (!n) return;
  const auto* v = n->as_integer();
  if (!v) {
    error(*n, fmt::format("{} must be a whole number", key));
    return;
  }
  // Checked at 64 bits before the cast: 4294967297 would narrow to 1 and pass a 0 .. 10 range.
  if (v->get() < min || v->get() > max) {
    error(*n, fmt::format("{} = {} is outside {} .. {}", key, v->get(), min, max));
    return;
  }
  out = static_cast<int>(v->get());
}

std::optional<double> TomlReader::finite(const toml::node& n) {
  const auto v = n.is_number() ? n.value<double>() : std::nullopt;
  if (!v || !std::isfinite(*v)) return std::nullopt;
  return v;
}

}  // namespace scene
