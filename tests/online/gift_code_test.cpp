// The text rules of a typed gift code, the channels' gift packs and the records' JSON shapes.
#include <gmock/gmock.h>

#include "online/exchange_records.h"
#include "online/gift_code.h"
#include "online/user_records.h"

namespace {

using namespace Ambervale::Scripts::Utility;

// Each row pairs typed text with what must remain. Blanks may take several bytes: U+3000 is three
// in UTF-8, and all three must go from either end, while the same character between letters stays.
// Text made only of blanks comes out empty.
TEST(GiftCodeText, TrimsEveryUnicodeBlankAtBothEndsOnly) {
  struct Case {
    const char* typed;
    const char* trimmed;
  };
  const Case cases[] = {
      {"", ""},
      {"ABC123", "ABC123"},
      {"  ABC123 \t", "ABC123"},
      {"\r\n\v\fABC123\n", "ABC123"},
      {"\u3000ABC123\u3000", "ABC123"},                  // full-width (ideographic) blank
      {"\u00a0\u2002\u2009ABC\u202f\u205f\u1680", "ABC"},  // no-break, en, thin and other blanks
      {"\u2028AB\u2029\u0085", "AB"},                    // line and paragraph separators, NEL
      {"AB C12", "AB C12"},                              // inner blanks stay
      {"AB\u3000C1", "AB\u3000C1"},
      {" \u3000\t\n ", ""},
      {"\u200bABC\u200b", "\u200bABC\u200b"},  // zero-width space is not White_Space
      {"\ufeffABC", "\ufeffABC"},              // nor is the byte-order mark
      {"礼包码 ", "礼包码"},
  };
  // The typed text is streamed into the failure message, because the loop would otherwise not show
  // which row failed.
  for (const Case& c : cases) EXPECT_EQ(TrimBlanks(c.typed), c.trimmed) << c.typed;
}

TEST(GiftCodeText, MalformedTextIsTrimmedWithoutLosingBytes) {
  // The literal is split because a hex escape takes in every hex digit that follows, so \xff
  // followed directly by AB would be read as one oversized escape. The stray byte counts as
  // content: the space before it and the one after B go, and the byte stays.
  EXPECT_EQ(TrimBlanks(" \xff" "AB "), "\xff" "AB");
  // U+3000 is e3 80 80. Here only the first two bytes are present, followed by an ordinary space,
  // so just that space is removed.
  EXPECT_EQ(TrimBlanks("\xe3\x80 "), "\xe3\x80");  // a cut-off sequence is not a blank
}

TEST(GiftCodeText, LengthIsCountedInUtf16Units) {
  struct Case {
    const char* text;
    std::size_t units;
  };
  // The rows separate three ways of counting that agree for plain ASCII. The three emoji are 12
  // bytes and 3 code points but 6 units, and ABCDE plus one emoji is 5 + 2 = 7.
  const Case cases[] = {
      {"", 0},
      {"ABC123", 6},
      {"礼包码礼包码", 6},         // three bytes each in UTF-8, one unit each
      {"AB\u3000C12", 6},
      {"😀😀😀", 6},               // outside the basic plane: two units each
      {"ABCD😀", 6},
      {"ABCDE😀", 7},
      {"\xff\xfe", 2},             // malformed bytes count one each
  };
  for (const Case& c : cases) EXPECT_EQ(Utf16Length(c.text), c.units) << c.text;
}

// The lookup neither folds case nor trims nor accepts a longer name that contains a known one:
// "Oppo", "oppo " and "huawei2" all give the empty string, which is the answer for a channel
// without a pack.
TEST(GiftPacks, ChannelsMatchExactly) {
  EXPECT_EQ(GiftPackName("oppo"), "oppo_lumo_newuser");
  EXPECT_EQ(GiftPackName("4399"), "4399_lumo_newuser");
  EXPECT_EQ(GiftPackName("dangle"), "dangle_lumo_newuser");
  EXPECT_EQ(GiftPackName("yyh"), "yyh_lumo_newuser");
  for (const char* none : {"", "mobile", "aorayyh", "meizu", "Oppo", "oppo ", "huawei2"}) {
    EXPECT_EQ(GiftPackName(none), "") << none;
  }
  const char* channels[] = {"oppo", "huawei", "4399", "telecom", "unicom", "xiaomi",
                            "vivo", "coolpad", "aliyun", "uc", "qihoo", "tencent",
                            "baidu", "lenovo", "yyh", "dangle"};
  // Every listed channel follows one pattern, its own name plus a fixed suffix, so uc must give
  // uc_lumo_newuser.
  for (const char* channel : channels) {
    EXPECT_EQ(GiftPackName(channel), std::string(channel) + "_lumo_newuser");
  }
}

// The output is compared as raw text, so a changed field order, an added space or a null in place
// of "" fails the test.
TEST(Records, WrittenCompactInFieldOrderWithNullsEmpty) {
  ExchangeReqParam param;
  param.code = "AB C12";
  EXPECT_EQ(engine::net::writeJson(param), R"({"name":"","code":"AB C12"})");
  param.name = "vivo_lumo_newuser";
  EXPECT_EQ(engine::net::writeJson(param), R"({"name":"vivo_lumo_newuser","code":"AB C12"})");

  EXPECT_EQ(engine::net::writeJson(RtnResult::Failed()),
            R"({"status":"404","message":"服务君休息片刻"})");

  UserRecord user;
  user.userId = "u1";
  EXPECT_EQ(engine::net::writeJson(user),
            R"({"userId":"u1","userName":"","email":"","mobile":"","market":"","location":)"
            R"({"status":"","info":"","infocode":"","province":"","city":"","adcode":"","rectangle":""}})");

  GiftPack pack;
  pack.name = "oppo_lumo_newuser";
  pack.amount = 100;
  EXPECT_EQ(engine::net::writeJson(pack),
            R"({"name":"oppo_lumo_newuser","code":"","description":"","gameName":"",)"
            R"("marketName":"","useway":"","beginTime":"","endTime":"","amount":100})");
  GiftPack::Code code;
  // Numbers and booleans are written bare, unlike the text fields around them.
  code.index = 3;
  code.key = "GIFT01";
  code.bUsed = true;
  EXPECT_EQ(engine::net::writeJson(code), R"({"index":3,"key":"GIFT01","bUsed":true})");
}

// Fields are matched by name: here they come in reverse order with an unknown one between them,
// and both known values still land.
TEST(Records, ReadByFieldName) {
  const auto reply = engine::net::readJson<RtnResult>(R"({"message":"礼包码无效","extra":1,"status":"2"})");
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, "2");
  EXPECT_EQ(reply->message, "礼包码无效");

  const auto partial = engine::net::readJson<UserRecord>(R"({"userId":"u7","location":{"adcode":"650000"}})");
  ASSERT_TRUE(partial);
  EXPECT_EQ(partial->userId, "u7");
  // A field absent from the input stays without a value when read, although writing such a field
  // gives "". The nested location follows the same rule.
  EXPECT_FALSE(partial->email.has_value());
  EXPECT_EQ(partial->location.adcode, "650000");
  EXPECT_FALSE(partial->location.city.has_value());

  // Text that is not JSON and valid JSON that is not an object both give an empty result rather
  // than a record with nothing set.
  EXPECT_FALSE(engine::net::readJson<RtnResult>("<html>busy</html>"));
  EXPECT_FALSE(engine::net::readJson<RtnResult>("[]"));
}

}  // namespace
