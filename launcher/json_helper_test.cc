/*
 * Checks JsonHelper's writing, reading and member lookup, then the two JSON forms of
 * HttpCallBackArgs. Stamped is a local record whose to_json uses Put and which nests launcher
 * records, so one ToJson call shows exclusion, date format and indentation together. Results are
 * mostly parsed again before they are compared, which keeps the checks independent of layout.
 */
#include "launcher/json_helper.h"

#include <gtest/gtest.h>

#include "launcher/http_call_back_args.h"
#include "launcher/res_pack_info_entity.h"
#include "platform/settings/data_settings.h"

namespace {

using Main::ResPackInfoEntity;
using Main::ResPackMap;

struct Stamped {
  std::string Name;
  Net::DateTime When;
  std::vector<ResPackInfoEntity> Items;
};
void to_json(nlohmann::ordered_json& j, const Stamped& s) {
  j = nlohmann::ordered_json::object();
  JsonHelper::Put(j, "Name", s.Name);
  JsonHelper::Put(j, "When", s.When);
  JsonHelper::Put(j, "Items", s.Items);
}
// Items is not read back, so a round trip restores only the name and the date.
void from_json(const nlohmann::ordered_json& j, Stamped& s) {
  j.at("Name").get_to(s.Name);
  j.at("When").get_to(s.When);
}

TEST(JsonHelper, ToJsonIndentsFormatsDatesAndExcludesByMemberName) {
  Stamped s{"x\xFFy", Net::DateTime(2024, 2, 29, 13, 5, 9), {ResPackInfoEntity{"MD5", "m", 1, false, false}}};
  const std::string all = JsonHelper::ToJson(s);
  // The newline and two spaces in the searched text check the indentation along with the date
  // format.
  EXPECT_NE(all.find("\n  \"When\": \"2024-02-29 13:05:09\""), std::string::npos) << all;
  EXPECT_NE(all.find("x\xEF\xBF\xBDy"), std::string::npos);  // ill-formed UTF-8 replaced

  // The list given to the outer call also reaches the nested entities, because their to_json runs
  // while the same Scope is current.
  auto j = JsonHelper::Parse(JsonHelper::ToJson(s, {"When", "MD5"}));
  EXPECT_FALSE(j.contains("When"));
  EXPECT_TRUE(j["Items"][0].contains("ResPackName"));
  EXPECT_FALSE(j["Items"][0].contains("MD5"));  // nested records too

  // Map keys are not members: a bundle named like a member stays.
  ResPackMap m;
  m.Set("MD5", ResPackInfoEntity{"MD5", "m", 1, false, false});
  auto jm = JsonHelper::Parse(JsonHelper::ToJson(m, {"MD5"}));
  EXPECT_TRUE(jm.contains("MD5"));
  // Inside the entry the same word is a member name, so here it is left out.
  EXPECT_FALSE(jm["MD5"].contains("MD5"));
  // The exclusion is per call.
  EXPECT_TRUE(JsonHelper::Parse(JsonHelper::ToJson(m))["MD5"].contains("MD5"));

  auto back = JsonHelper::ToObject<Stamped>(all);
  ASSERT_TRUE(back.has_value());
  // Only the date is compared: the name came back with U+FFFD in place of its FF byte and no
  // longer equals the original.
  EXPECT_EQ(back->When, s.When);
}

TEST(JsonHelper, ReadersOfText) {
  EXPECT_FALSE(JsonHelper::ToObject<ResPackMap>("").has_value());
  EXPECT_FALSE(JsonHelper::ToObject<ResPackMap>(" \n").has_value());
  EXPECT_FALSE(JsonHelper::ToObject<ResPackMap>("null").has_value());
  EXPECT_THROW(JsonHelper::ToObject<ResPackMap>("{"), Net::FormatError);
  // The text is well-formed but its element has the wrong type, so the fault arises in the
  // conversion after Parse and must still surface as FormatError.
  EXPECT_THROW(JsonHelper::ToObject<std::vector<int>>("[\"a\"]"), Net::FormatError);
  auto list = JsonHelper::ToList<int>("[1,2,3]");
  ASSERT_TRUE(list.has_value());
  EXPECT_EQ(*list, (std::vector<int>{1, 2, 3}));
  // Too deep is refused before it can exhaust the stack.
  Net::ScopedSetting<int32_t> depth(Net::DataSettings::MaxJsonDepth, 10);
  // The eleventh bracket opens at depth 10, which reaches the limit; with ten brackets the deepest
  // opens at depth 9.
  EXPECT_THROW(JsonHelper::Parse(std::string(11, '[') + std::string(11, ']')), Net::FormatError);
  EXPECT_NO_THROW(JsonHelper::Parse(std::string(10, '[') + std::string(10, ']')));

  EXPECT_EQ(JsonHelper::ToTable(""), nullptr);
  auto table = JsonHelper::ToTable(R"([{"a":1,"b":"x"},{"a":2}])");
  ASSERT_NE(table, nullptr);
}

TEST(JsonHelper, JsonCutApart) {
  const std::string text = R"({"a":{"b":"x","n":1.5,"t":true,"o":{"k":[1]}},"z":null})";
  struct Case {
    std::vector<std::string> names;
    std::string want;
  } cases[] = {
      {{"a", "b"}, "x"}, {{"a", "", "b"}, "x"},  {{"a", "n"}, "1.5"},   {{"a", "t"}, "True"},
      {{"z"}, ""},       {{"a", "missing"}, ""}, {{"a", "b", "c"}, ""}, {{"a", "o"}, "{\n  \"k\": [\n    1\n  ]\n}"},
  };
  // An empty name is passed over, so a, "", b finds the same member as a, b. Stepping into a
  // string, as a, b, c does, gives the empty text, not an exception.
  for (const auto& c : cases) EXPECT_EQ(JsonHelper::JsonCutApart(text, c.names), c.want) << c.names.size();
  // The lookup first yields the array as indented text, which is then parsed a second time into
  // the vector.
  auto inner = JsonHelper::JsonCutApart<std::vector<int>>(text, std::vector<std::string>{"a", "o", "k"});
  ASSERT_TRUE(inner.has_value());
  EXPECT_EQ(*inner, std::vector<int>{1});
}

TEST(HttpCallBackArgs, JsonAndItsRedactedLogForm) {
  HttpCallBackArgs a;
  a.Value = "token=secret";
  EXPECT_EQ(JsonHelper::Parse(a.ToJson()),
            JsonHelper::Parse(R"({"HasError":false,"Value":"token=secret","Data":null})"));
  a.Data = Net::Array<uint8_t>{'h', 'i'};
  EXPECT_EQ(JsonHelper::Parse(a.ToJson())["Data"], "aGk=");
  // The value token=secret has 12 characters and the data 2 bytes; the log form shows these
  // lengths in place of the contents.
  EXPECT_EQ(JsonHelper::Parse(a.ToLogJson()),
            JsonHelper::Parse(R"({"HasError":false,"Value":"<12 bytes>","Data":"<2 bytes>"})"));
  HttpCallBackArgs e;
  e.HasError = true;
  e.Value = "HTTP/1.1 404 Not Found";
  // With HasError set, the log form keeps the value in full, so the status line stays readable.
  EXPECT_EQ(e.ToLogJson(), e.ToJson());
}

}  // namespace
