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

TEST(DecodeHelperRequest, KeyInOtherCaseLeavesFieldAbsent) {
  auto request = decodeHelperRequest(R"({"v":1,"id":"a","op":"hello","SECRET":"x"})");
  ASSERT_TRUE(request);
  EXPECT_FALSE(request->secret.has_value());
}

}  // namespace
}  // namespace tavu
