#pragma once
// Plain records exchanged with web services as JSON. A record lists its fields once, in the order
// they are written; reading matches fields by name, leaves missing ones untouched and ignores
// unknown ones. Writing is compact, in field order, and a null text is written as "".
//
//   struct Location {
//     std::optional<std::string> status;
//     std::optional<std::string> adcode;
//     static constexpr auto jsonFields() {
//       return std::make_tuple(jsonField("status", &Location::status),
//                              jsonField("adcode", &Location::adcode));
//     }
//   };
//   std::string text = writeJson(location);            // {"status":"","adcode":"110000"}
//   std::optional<Location> read = readJson<Location>(reply);  // nullopt: not a JSON object
//
// Field types: std::optional<std::string> (null = no value), std::string, std::int32_t, bool, and
// another record (written as a nested object).
// The JSON library itself stays in json_record.cpp: a record's header costs its includers nothing
// of it.
#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>

namespace engine::net {

template <class Record, class Member>
struct JsonField {
  std::string_view name;
  Member Record::*member;
};

template <class Record, class Member>
constexpr JsonField<Record, Member> jsonField(std::string_view name, Member Record::*member) {
  return {name, member};
}

template <class T>
concept JsonRecord = requires { T::jsonFields(); };

namespace detail {

using Json = nlohmann::ordered_json;

// Builds one JSON object, field by field in the order written.
class ObjectWriter {
 public:
  ObjectWriter();
  ~ObjectWriter();
  ObjectWriter(ObjectWriter&&) noexcept;
  ObjectWriter& operator=(ObjectWriter&&) noexcept;

  void text(std::string_view name, std::string_view value);
  void number(std::string_view name, std::int32_t value);
  void boolean(std::string_view name, bool value);
  void object(std::string_view name, ObjectWriter&& nested);
  // Compact; text that is not valid UTF-8 is written with replacement characters.
  [[nodiscard]] std::string dump() const;

 private:
  std::unique_ptr<Json> object_;
};

// One parsed JSON object read by field name. Reading a field that is missing or of the wrong kind
// leaves the member untouched; a reader of something that is not an object reads nothing.
class ObjectReader {
 public:
  [[nodiscard]] static ObjectReader parse(std::string_view text);
  ~ObjectReader();
  ObjectReader(const ObjectReader&);
  ObjectReader& operator=(const ObjectReader&);

  [[nodiscard]] bool isObject() const { return object_ != nullptr; }
  // A text field also takes a number or a boolean as its JSON text, as loose services send them.
  void text(std::string_view name, std::optional<std::string>& member) const;
  void text(std::string_view name, std::string& member) const;
  // Integers out of the 32-bit range are ignored.
  void number(std::string_view name, std::int32_t& member) const;
  void boolean(std::string_view name, bool& member) const;
  [[nodiscard]] ObjectReader object(std::string_view name) const;

 private:
  ObjectReader(std::shared_ptr<const Json> document, const Json* object);
  std::shared_ptr<const Json> document_;
  const Json* object_;  // inside document_, null when not an object
};

template <JsonRecord R>
ObjectWriter writeRecord(const R& record);
template <JsonRecord R>
void readRecord(const ObjectReader& reader, R& record);

template <class Member>
void writeMember(ObjectWriter& writer, std::string_view name, const Member& member) {
  if constexpr (std::is_same_v<Member, std::optional<std::string>>) {
    writer.text(name, member ? std::string_view(*member) : std::string_view());
  } else if constexpr (std::is_same_v<Member, std::string>) {
    writer.text(name, member);
  } else if constexpr (std::is_same_v<Member, bool>) {
    writer.boolean(name, member);
  } else if constexpr (std::is_same_v<Member, std::int32_t>) {
    writer.number(name, member);
  } else {
    static_assert(JsonRecord<Member>, "unsupported JSON record field type");
    writer.object(name, writeRecord(member));
  }
}

template <class Member>
void readMember(const ObjectReader& reader, std::string_view name, Member& member) {
  if constexpr (std::is_same_v<Member, std::optional<std::string>> ||
                std::is_same_v<Member, std::string>) {
    reader.text(name, member);
  } else if constexpr (std::is_same_v<Member, bool>) {
    reader.boolean(name, member);
  } else if constexpr (std::is_same_v<Member, std::int32_t>) {
    reader.number(name, member);
  } else {
    static_assert(JsonRecord<Member>, "unsupported JSON record field type");
    readRecord(reader.object(name), member);
  }
}

template <JsonRecord R>
ObjectWriter writeRecord(const R& record) {
  ObjectWriter writer;
  std::apply([&](const auto&... field) { (writeMember(writer, field.name, record.*(field.member)), ...); },
             R::jsonFields());
  return writer;
}

template <JsonRecord R>
void readRecord(const ObjectReader& reader, R& record) {
  if (!reader.isObject()) return;
  std::apply([&](const auto&... field) { (readMember(reader, field.name, record.*(field.member)), ...); },
             R::jsonFields());
}

}  // namespace detail

// Compact JSON text; text that is not valid UTF-8 is written with replacement characters rather
// than failing.
template <JsonRecord R>
std::string writeJson(const R& record) {
  return detail::writeRecord(record).dump();
}

// The record read from `text`, or nullopt when the text is not a JSON object.
template <JsonRecord R>
std::optional<R> readJson(std::string_view text) {
  const detail::ObjectReader reader = detail::ObjectReader::parse(text);
  if (!reader.isObject()) return std::nullopt;
  R record{};
  detail::readRecord(reader, record);
  return record;
}

}  // namespace engine::net
