#include "wire/helper_request.h"

#include <gtest/gtest.h>

namespace tavu {
namespace {

struct DecodeCase {
  const char* line;
  bool accepted;
};

TEST(DecodeHelperRequest, AcceptsAndRejectsWholeLines) {
  const DecodeCase cases[] = {
      {R"({"v":1,"id":"a","op":"ping"})", true},
      {R"( {"v":1,"id":"a","op":"ping"} )", true},
      {R"({"v":2,"id":"a","op":"ping"})", true},  // the version test is the dispatcher's
      {R"({"v":1,"id":"","op":""})", true},
      {R"({"v":1,"id":"a","op":"ping","Secret":5,"extra":[1,{}]})", true},
      {R"({"v":1,"id":"a","op":"ping","secret":null,"text":null,"targetPid":null})", true},
      {R"({"v":1,"id":"a","op":"paste","targetPid":2147483647,"restoreDelayMs":-9223372036854775808})", true},
      {R"({"v":-0,"id":"a","op":"ping"})", true},  // the integer 0; the dispatcher refuses it
      {R"({"v":1,"id":"a"})", false},
      {R"({"id":"a","op":"ping"})", false},
      {R"({"v":null,"id":"a","op":"ping"})", false},
      {R"({"v":"1","id":"a","op":"ping"})", false},
      {R"({"v":1.0,"id":"a","op":"ping"})", false},
      {R"({"v":1.5,"id":"a","op":"ping"})", false},
      {R"({"v":1e0,"id":"a","op":"ping"})", false},
      {R"({"v":9223372036854775808,"id":"a","op":"ping"})", false},
      {R"({"v":1,"id":7,"op":"ping"})", false},
      {R"({"v":1,"id":"a","op":true})", false},
      {R"({"v":1,"id":"a","op":"ping","targetPid":"12"})", false},
      {R"({"v":1,"id":"a","op":"ping","targetPid":2147483648})", false},
      {R"({"v":1,"id":"a","op":"ping","targetPid":-2147483649})", false},
      {R"({"v":1,"id":"a","op":"ping","activateTarget":1})", false},
      {R"({"v":1,"id":"a","op":"ping","preserveClipboard":"true"})", false},
      {R"({"v":1,"id":"a","op":"ping","allowCmdCFallback":0})", false},
      {R"({"v":1,"id":"a","op":"ping","restoreDelayMs":600.5})", false},
      {R"({"v":1,"id":"a","op":"ping","secret":42})", false},
      {R"({"v":1,"id":"a","op":"ping","pasteChord":1})", false},
      {R"({"v":1,"id":"a","op":"paste","pasteChord":"shift-insert"})", true},
      {R"({"v":1,"id":"a","op":"ping"} x)", false},
      {R"({"v":1,"id":"a","op":"ping"}{})", false},
      {R"([{"v":1,"id":"a","op":"ping"}])", false},
      {R"("ping")", false},
      {"42", false},
      {"", false},
      {"   ", false},
      {R"({"v":1,"id":"\ud800","op":"ping"})", false},
      {R"({"v":1,"id":"a","op":"ping",})", false},
      // Keys we do not use must still hold valid JSON, however deep.
      {R"({"v":1,"id":"a","op":"ping","x":[1,,2]})", false},
      {R"({"v":1,"id":"a","op":"ping","x":{"a" 1}})", false},
      {R"({"v":1,"id":"a","op":"ping","x":{"a":[tru]}})", false},
      {R"({"v":1,"id":"a","op":"ping","x":"\q"})", false},
      {R"({"v":1,"id":"a","op":"ping","x":01})", false},
      {R"({"v":1,"id":"a","op":"ping","x":-})", false},
      {R"({"v":1,"id":"a","op":"ping","x":nul})", false},
      {R"({"v":1,"id":"a","op":"ping","x":[1,{"b":[null,-2.5e3,"\u00e9",false]}],"y":123456789012345678901234})",
       true},
      // The text is decoded where it lies, after the rest: its errors still reject the line.
      {R"({"v":1,"id":"a","op":"paste","text":"ok \u00e9 \ud83d\ude00 \/\b\f\n\r\t\"\\"})", true},
      {R"({"v":1,"id":"a","op":"paste","text":"bad \x"})", false},
      {R"({"v":1,"id":"a","op":"paste","text":"\ud800"})", false},
      {R"({"v":1,"id":"a","op":"paste","text":"\udc00\ud800"})", false},
      {R"({"v":1,"id":"a","op":"paste","text":"\u12G4"})", false},
      {"{\"v\":1,\"id\":\"a\",\"op\":\"paste\",\"text\":\"tab\tinside\"}", false},
      {R"({"v":1,"id":"a","op":"paste","text":5})", false},
      {R"({"v":1,"id":"a","op":"paste","text":"\q","text":"fine"})", false},
      {R"({"v":1,"id":"a","op":"paste","text":"fine","text":null})", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(decodeHelperRequest(c.line).has_value(), c.accepted) << c.line;
  }
}

TEST(DecodeHelperRequest, KeepsAbsenceAndDecodesEscapes) {
  auto request = decodeHelperRequest(
      R"({"v":1,"id":"\u00e9\ud83d\ude00\n","op":"paste","secret":"","text":"a\"b","activateTarget":false,)"
      R"("preserveClipboard":null,"targetPid":-3})");
  ASSERT_TRUE(request);
  EXPECT_EQ(request->id, "\xC3\xA9\xF0\x9F\x98\x80\n");
  EXPECT_EQ(request->secret, std::optional<std::string>(""));
  EXPECT_EQ(request->text, std::optional<std::string>("a\"b"));
  EXPECT_EQ(request->activateTarget, std::optional<bool>(false));
  EXPECT_FALSE(request->preserveClipboard.has_value());
  EXPECT_EQ(request->targetPid, std::optional<std::int32_t>(-3));
  EXPECT_FALSE(request->restoreDelayMs.has_value());
  EXPECT_FALSE(request->allowCmdCFallback.has_value());
}

TEST(DecodeHelperRequest, TextOfEveryLengthAndEscapeSurvivesDecoding) {
  // Lengths around the eight-byte steps of the plain-run scan and past the
  // size from which the text takes the line's memory.
  for (std::size_t length : {0u, 1u, 7u, 8u, 9u, 65535u, 65536u, 200001u}) {
    std::string text(length, 'a');
    for (std::size_t i = 3; i < length; i += 1000) text[i] = static_cast<char>('0' + i % 10);
    std::string escaped = text;
    if (length > 9) {
      text.replace(5, 3, "\"\n\xC3\xA9");
      escaped.replace(5, 3, "\\\"\\n\\u00e9");
    }
    std::string line = R"({"v":1,"id":"a","op":"paste","text":")" + escaped + R"("})";
    auto request = decodeHelperRequestInPlace(line);
    ASSERT_TRUE(request) << length;
    EXPECT_EQ(request->text, text) << length;
  }
}

TEST(DecodeHelperRequest, DecodesEveryEscapeOfTheText) {
  auto request = decodeHelperRequest(
      R"({"v":1,"id":"a","op":"paste","text":"\u00e9\ud83d\ude00\u0000\/\b\f\n\r\t\"\\ \u20AC"})");
  ASSERT_TRUE(request);
  EXPECT_EQ(request->text, std::string("\xC3\xA9\xF0\x9F\x98\x80\0/\b\f\n\r\t\"\\ \xE2\x82\xAC", 19));
}

TEST(DecodeHelperRequest, LongTextTakesTheLineInsteadOfACopy) {
  std::string line = R"({"v":1,"op":"paste","text":")" + std::string(1 << 20, 'x') + R"(","id":"a"})";
  line.reserve(line.size() + 64);
  const char* memory = line.data();
  auto request = decodeHelperRequestInPlace(line);
  ASSERT_TRUE(request && request->text);
  EXPECT_EQ(request->text->size(), std::size_t{1} << 20);
  EXPECT_EQ(request->text->find_first_not_of('x'), std::string::npos);
  EXPECT_EQ(request->text->data(), memory);
  EXPECT_EQ(request->id, "a");
}

TEST(DecodeHelperRequest, KeyInOtherCaseLeavesFieldAbsent) {
  auto request = decodeHelperRequest(R"({"v":1,"id":"a","op":"hello","SECRET":"x"})");
  ASSERT_TRUE(request);
  EXPECT_FALSE(request->secret.has_value());
}

}  // namespace
}  // namespace tavu
