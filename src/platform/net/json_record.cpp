/*
 * Builds and reads JSON objects field by field for the record templates. A writer grows one
 * object, then gives it up as text or as a nested value of another writer. Readers of nested
 * objects share the parsed document with their parent, and a failed lookup or parse ends in a
 * reader that finds nothing, not in an exception.
 */
#include "platform/net/json_record.h"

#include <nlohmann/json.hpp>

#include <limits>
#include <utility>

namespace engine::net::detail {

ObjectWriter::ObjectWriter() : object_(std::make_unique<Json>(Json::object())) {}
ObjectWriter::~ObjectWriter() = default;
ObjectWriter::ObjectWriter(ObjectWriter&&) noexcept = default;
ObjectWriter& ObjectWriter::operator=(ObjectWriter&&) noexcept = default;

void ObjectWriter::text(std::string_view name, std::string_view value) {
  (*object_)[std::string(name)] = std::string(value);
}

void ObjectWriter::number(std::string_view name, std::int32_t value) {
  (*object_)[std::string(name)] = value;
}

void ObjectWriter::boolean(std::string_view name, bool value) {
  (*object_)[std::string(name)] = value;
}

// Takes the nested value by move, so the nested writer's fields are gone afterwards.
void ObjectWriter::object(std::string_view name, ObjectWriter&& nested) {
  (*object_)[std::string(name)] = std::move(*nested.object_);
}

std::string ObjectWriter::dump() const {
  // The default error handler would throw on invalid UTF-8.
  return object_->dump(-1, ' ', false, Json::error_handler_t::replace);
}

ObjectReader::ObjectReader(std::shared_ptr<const Json> document, const Json* object)
    : document_(std::move(document)), object_(object && object->is_object() ? object : nullptr) {}
ObjectReader::~ObjectReader() = default;
ObjectReader::ObjectReader(const ObjectReader&) = default;
ObjectReader& ObjectReader::operator=(const ObjectReader&) = default;

ObjectReader ObjectReader::parse(std::string_view text) {
  // With exceptions off, malformed text gives a discarded value, which is not an object, so the
  // constructor stores null.
  auto document = std::make_shared<const Json>(Json::parse(text.begin(), text.end(), nullptr, false));
  // Taken before the move below; moving the shared pointer leaves the document where it is.
  const Json* object = document.get();
  return ObjectReader(std::move(document), object);
}

namespace {

const Json* field(const Json* object, std::string_view name) {
  // A null object is accepted so that lookups through a missing nested object simply find nothing.
  if (!object) return nullptr;
  const auto found = object->find(std::string(name));
  return found == object->end() ? nullptr : &*found;
}

std::optional<std::string> readText(const Json* value) {
  if (!value) return std::nullopt;
  if (value->is_string()) return value->get<std::string>();
  // The number 110000 becomes "110000" and true becomes "true"; strings are handled above because
  // dump would add quotes.
  if (value->is_number() || value->is_boolean()) return value->dump();
  return std::nullopt;
}

}  // namespace

void ObjectReader::text(std::string_view name, std::optional<std::string>& member) const {
  if (auto text = readText(field(object_, name))) member = std::move(*text);
}

void ObjectReader::text(std::string_view name, std::string& member) const {
  if (auto text = readText(field(object_, name))) member = std::move(*text);
}

void ObjectReader::number(std::string_view name, std::int32_t& member) const {
  const Json* value = field(object_, name);
  if (!value || !value->is_number_integer()) return;
  // Read at 64 bits so that 3000000000 fails the range check instead of being narrowed.
  const auto number = value->get<std::int64_t>();
  if (number >= std::numeric_limits<std::int32_t>::min() &&
      number <= std::numeric_limits<std::int32_t>::max()) {
    member = static_cast<std::int32_t>(number);
  }
}

void ObjectReader::boolean(std::string_view name, bool& member) const {
  const Json* value = field(object_, name);
  if (value && value->is_boolean()) member = value->get<bool>();
}

ObjectReader ObjectReader::object(std::string_view name) const {
  return ObjectReader(document_, field(object_, name));
}

}  // namespace engine::net::detail
