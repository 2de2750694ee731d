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
#include <nlohmann/json.hpp>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>

namespace engine::net {

using Json = nlohmann::ordered_json;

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

template <JsonRecord R>
Json toJson(const R& record);
template <JsonRecord R>
void fromJson(const Json& object, R& record);

namespace detail {

// A text field also takes a number or a boolean as its JSON text, as loose services send them.
inline std::optional<std::string> readText(const Json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_number() || value.is_boolean()) return value.dump();
  return std::nullopt;
}

template <class Member>
Json writeMember(const Member& member) {
  if constexpr (std::is_same_v<Member, std::optional<std::string>>) {
    return member.value_or(std::string());
  } else if constexpr (std::is_same_v<Member, std::string>) {
    return member;
  } else if constexpr (std::is_same_v<Member, bool>) {
    return member;
  } else if constexpr (std::is_same_v<Member, std::int32_t>) {
    return member;
  } else {
    static_assert(JsonRecord<Member>, "unsupported JSON record field type");
    return toJson(member);
  }
}

template <class Member>
void readMember(const Json& value, Member& member) {
  if constexpr (std::is_same_v<Member, std::optional<std::string>>) {
    if (auto text = readText(value)) member = std::move(*text);
  } else if constexpr (std::is_same_v<Member, std::string>) {
    if (auto text = readText(value)) member = std::move(*text);
  } else if constexpr (std::is_same_v<Member, bool>) {
    if (value.is_boolean()) member = value.get<bool>();
  } else if constexpr (std::is_same_v<Member, std::int32_t>) {
    if (value.is_number_integer()) {
      const auto number = value.get<std::int64_t>();
      if (number >= std::numeric_limits<std::int32_t>::min() &&
          number <= std::numeric_limits<std::int32_t>::max()) {
        member = static_cast<std::int32_t>(number);
      }
    }
  } else {
    static_assert(JsonRecord<Member>, "unsupported JSON record field type");
    if (value.is_object()) fromJson(value, member);
  }
}

}  // namespace detail

template <JsonRecord R>
Json toJson(const R& record) {
  Json object = Json::object();
  std::apply(
      [&](const auto&... field) {
        ((object[std::string(field.name)] = detail::writeMember(record.*(field.member))), ...);
      },
      R::jsonFields());
  return object;
}

template <JsonRecord R>
void fromJson(const Json& object, R& record) {
  if (!object.is_object()) return;
  std::apply(
      [&](const auto&... field) {
        const auto readOne = [&](const auto& one) {
          const auto found = object.find(std::string(one.name));
          if (found != object.end()) detail::readMember(*found, record.*(one.member));
        };
        (readOne(field), ...);
      },
      R::jsonFields());
}

// Compact JSON text; text that is not valid UTF-8 is written with replacement characters rather
// than failing.
template <JsonRecord R>
std::string writeJson(const R& record) {
  return toJson(record).dump(-1, ' ', false, Json::error_handler_t::replace);
}

// The record read from `text`, or nullopt when the text is not a JSON object.
template <JsonRecord R>
std::optional<R> readJson(std::string_view text) {
  const Json parsed = Json::parse(text.begin(), text.end(), nullptr, false);
  if (!parsed.is_object()) return std::nullopt;
  R record{};
  fromJson(parsed, record);
  return record;
}

}  // namespace engine::net
