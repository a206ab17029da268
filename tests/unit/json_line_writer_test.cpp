#include "wire/json_line_writer.h"

#include <gtest/gtest.h>

namespace tavu {
namespace {

TEST(SerializeResponse, OneLineWithEscapes) {
  Response response;
  response.set("v", 1)
      .set("id", std::string("a\n\"b\\\x01\x7f\t"))
      .set("ok", true)
      .set("n", std::int64_t{-9});
  response.set("name", "K\xC3\xA4yttäjä");
  auto line = serializeResponse(response);
  ASSERT_TRUE(line);
  EXPECT_EQ(*line,
            "{\"v\":1,\"id\":\"a\\n\\\"b\\\\\\u0001\\u007f\\t\",\"ok\":true,\"n\":-9,"
            "\"name\":\"K\xC3\xA4yttäjä\"}");
  EXPECT_EQ(line->find('\n'), std::string::npos);
}

TEST(SerializeResponse, BooleansStayBooleansAndSetReplaces) {
  Response response;
  response.set("ok", false).set("pid", std::int32_t{7}).set("ok", true);
  EXPECT_EQ(*serializeResponse(response), R"({"ok":true,"pid":7})");
}

TEST(SerializeResponse, InvalidUtf8IsDropped) {
  Response response;
  response.set("id", std::string("\xff"));
  EXPECT_FALSE(serializeResponse(response));
}

TEST(JsonLineWriter, WritesOneTerminatedLine) {
  std::vector<std::string> lines;
  JsonLineWriter out([&](std::string_view line) { lines.emplace_back(line); });
  out.emitTapJson(baseResponse(1, "x", true));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "{\"v\":1,\"id\":\"x\",\"ok\":true}\n");
}

}  // namespace
}  // namespace tavu
