// Plain JSON records: compact writing in field order with null text as "", reading by name.
#include "platform/net/json_record.h"

#include <gtest/gtest.h>

namespace {

using engine::net::jsonField;
using engine::net::readJson;
using engine::net::writeJson;

// Exercises writeJson and readJson on three sample records, each of which pairs JSON names with
// members in a static jsonFields tuple. That tuple is what fixes the names and order in the
// written text. Person holds a Place, so nesting is covered by the same calls. Reading yields an
// optional record: empty when the text as a whole is unusable, otherwise a record in which
// unusable fields keep their defaults.
struct Place {
  std::optional<std::string> status;
  std::optional<std::string> province;
  std::optional<std::string> adcode;
  static constexpr auto jsonFields() {
    return std::make_tuple(jsonField("status", &Place::status),
                           jsonField("province", &Place::province),
                           jsonField("adcode", &Place::adcode));
  }
};

struct Person {
  std::optional<std::string> userId;
  std::string userName;
  Place location;
  static constexpr auto jsonFields() {
    return std::make_tuple(jsonField("userId", &Person::userId),
                           jsonField("userName", &Person::userName),
                           jsonField("location", &Person::location));
  }
};

struct Counted {
  std::optional<std::string> key;
  // Starts at -1 rather than 0, so a test can tell a field left alone from one read as zero.
  std::int32_t index = -1;
  bool used = false;
  static constexpr auto jsonFields() {
    // Listed in another order than the members are declared, and bUsed names the member used, so
    // the expected text proves that this tuple decides both.
    return std::make_tuple(jsonField("index", &Counted::index), jsonField("key", &Counted::key),
                           jsonField("bUsed", &Counted::used));
  }
};

TEST(JsonRecord, WritesCompactlyInFieldOrderWithNullsAsEmptyText) {
  Person person;
  person.userId = "u-7";
  person.location.adcode = "110000";
  person.location.province = "北京市";
  EXPECT_EQ(writeJson(person),
            R"({"userId":"u-7","userName":"","location":{"status":"","province":"北京市","adcode":"110000"}})");
  EXPECT_EQ(writeJson(Counted{}), R"({"index":-1,"key":"","bUsed":false})");
}

TEST(JsonRecord, ReadsFieldsByNameWhateverTheirOrder) {
  // The names extra and city match no listed field and are passed over.
  const auto person = readJson<Person>(
      R"({"extra":1,"location":{"adcode":"440000","city":"广州市"},"userId":"abc"})");
  ASSERT_TRUE(person.has_value());
  EXPECT_EQ(person->userId, "abc");
  EXPECT_EQ(person->userName, "");              // missing: untouched
  EXPECT_EQ(person->location.adcode, "440000");
  EXPECT_EQ(person->location.status, std::nullopt);  // missing text stays null
  // Read back and written again, the missing fields come out as empty text.
  EXPECT_EQ(writeJson(*person),
            R"({"userId":"abc","userName":"","location":{"status":"","province":"","adcode":"440000"}})");
  // A nested record that arrives as something else is left as it was; its siblings still read.
  const auto flat = readJson<Person>(R"({"location":"somewhere","userId":"u"})");
  ASSERT_TRUE(flat.has_value());
  EXPECT_EQ(flat->location.adcode, std::nullopt);
  EXPECT_EQ(flat->userId, "u");
}

TEST(JsonRecord, LooseValuesBecomeTextOrStayNull) {
  struct Case {
    const char* json;
    std::optional<std::string> adcode;
  };
  const Case cases[] = {
      {R"({"adcode":"310000"})", "310000"},
      {R"({"adcode":310000})", "310000"},
      {R"({"adcode":true})", "true"},
      {R"({"adcode":[]})", std::nullopt},  // what a lookup sends for an address it cannot place
      {R"({"adcode":null})", std::nullopt},
      {R"({"adcode":{"a":1}})", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto place = readJson<Place>(c.json);
    ASSERT_TRUE(place.has_value()) << c.json;
    EXPECT_EQ(place->adcode, c.adcode) << c.json;
  }
}

TEST(JsonRecord, NumbersAndFlagsAreReadOnlyFromTheirOwnKind) {
  const auto good = readJson<Counted>(R"({"index":7,"key":"K","bUsed":true})");
  ASSERT_TRUE(good.has_value());
  EXPECT_EQ(good->index, 7);
  EXPECT_TRUE(good->used);
  // 4294967296 is 2 to the 32nd, whose low 32 bits are all zero: a narrowing read would give 0,
  // while leaving the field alone gives -1. The text "yes" likewise must not turn into true.
  const auto odd = readJson<Counted>(R"({"index":4294967296,"bUsed":"yes"})");
  ASSERT_TRUE(odd.has_value());
  EXPECT_EQ(odd->index, -1);
  EXPECT_FALSE(odd->used);
}

TEST(JsonRecord, TextThatIsNotAJsonObjectReadsAsNothing) {
  // The last two begin like valid objects: one stops inside a string, the other has text after its
  // closing brace. The whole input must be exactly one object.
  for (const char* text : {"", "<html>oops</html>", "[]", "\"text\"", "42", R"({"adcode":"1)",
                           R"({"adcode":"11"} trailing)"}) {
    EXPECT_FALSE(readJson<Place>(text).has_value()) << text;
  }
}

TEST(JsonRecord, BrokenUtf8IsWrittenWithoutFailing) {
  Place place;
  // The bytes ff and fe never occur in valid UTF-8.
  place.province = std::string("bad \xff\xfe text");
  const std::string text = writeJson(place);
  EXPECT_NE(text.find("bad "), std::string::npos);
  EXPECT_TRUE(readJson<Place>(text).has_value());
}

}  // namespace
