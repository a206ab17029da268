#include "server/request_window.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <vector>

namespace tavu {
namespace {

using namespace std::chrono_literals;

// A wait that should not end: if it does within this time, it did not block.
constexpr auto kBlockedFor = 50ms;

TEST(RequestWindow, AFullWindowHoldsTheReaderUntilALineIsServed) {
  RequestWindow window;
  std::vector<std::shared_ptr<void>> places;
  for (std::size_t i = 0; i < RequestWindow::kMaxLines; ++i) places.push_back(window.enter(10));
  auto next = std::async(std::launch::async, [&] { return window.enter(10); });
  EXPECT_EQ(next.wait_for(kBlockedFor), std::future_status::timeout);
  places.pop_back();  // one line served
  EXPECT_NE(next.get(), nullptr);
}

TEST(RequestWindow, BytesFillItTooButALongLineGoesAlone) {
  RequestWindow window;
  auto huge = window.enter(50 * RequestWindow::kMaxBytes);
  ASSERT_NE(huge, nullptr);
  auto next = std::async(std::launch::async, [&] { return window.enter(1); });
  EXPECT_EQ(next.wait_for(kBlockedFor), std::future_status::timeout);
  huge.reset();
  EXPECT_NE(next.get(), nullptr);
}

TEST(RequestWindow, ClosingReleasesAWaitingReaderEmptyHanded) {
  RequestWindow window;
  std::vector<std::shared_ptr<void>> places;
  for (std::size_t i = 0; i < RequestWindow::kMaxLines; ++i) places.push_back(window.enter(1));
  auto next = std::async(std::launch::async, [&] { return window.enter(1); });
  window.close();
  EXPECT_EQ(next.get(), nullptr);
  EXPECT_EQ(window.enter(1), nullptr);
}

}  // namespace
}  // namespace tavu
