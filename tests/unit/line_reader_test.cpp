#include "wire/line_reader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <thread>

namespace tavu {
namespace {

std::vector<std::string> readAll(const std::string& input) {
  int fds[2];
  EXPECT_EQ(::pipe(fds), 0);
  std::thread writer([&] {
    std::size_t done = 0;
    while (done < input.size()) {
      ssize_t n = ::write(fds[1], input.data() + done, std::min<std::size_t>(input.size() - done, 7000));
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    ::close(fds[1]);
  });
  LineReader reader(fds[0]);
  std::vector<std::string> lines;
  for (std::string line; reader.readLine(line);) lines.push_back(line);
  writer.join();
  ::close(fds[0]);
  return lines;
}

TEST(LineReader, SplitsOnLfAndCrLf) {
  struct Case {
    std::string input;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"", {}},
      {"a\n", {"a"}},
      {"a\r\nb\n", {"a", "b"}},
      {"a\rb\n", {"a\rb"}},
      {"\n\n", {"", ""}},
      {"last", {"last"}},
      {"a\nlast\r", {"a", "last\r"}},
      {std::string("n\0ul\n", 5), {std::string("n\0ul", 4)}},
  };
  for (const auto& c : cases) EXPECT_EQ(readAll(c.input), c.lines) << c.input;
}

TEST(LineReader, LongLinesCrossBuffers) {
  std::string big(300000, 'x');
  auto lines = readAll(big + "\r\n" + big + "y");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], big);
  EXPECT_EQ(lines[1], big + "y");
}

}  // namespace
}  // namespace tavu
