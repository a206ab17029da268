// Large request lines: the time from the first byte of a line to its answer
// and the helper's peak memory, for lines of 1 KB to 50 MB, against a C
// program that reads each line whole with getline(3) and acknowledges it. The
// request is a `ping` carrying the text, so the figure is reading and
// decoding the line and nothing else. Every round starts fresh processes, the
// helper's and the baseline's rounds taken in turn.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/child_process.h"
#include "bench/figure_line.h"

namespace {

using Clock = std::chrono::steady_clock;
using tavu::bench::ChildProcess;

// Prose with accents, CJK and an escaped quote now and then, `bytes` long.
std::string requestLine(std::size_t bytes) {
  static const std::string piece =
      "Dictated words, caf\xC3\xA9 and \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E, a \\\"quoted\\\" bit. ";
  std::string line = R"({"v":1,"id":"big","op":"ping","text":")";
  while (line.size() + piece.size() + 3 < bytes) line += piece;
  line += "\"}\n";
  return line;
}

struct Round {
  double ms = 0;
  double peakMb = 0;
};

// One line through a fresh process: the time until its answer, its peak memory.
Round oneRound(const std::string& program, bool isHelper, const std::string& line) {
  ChildProcess child(program, isHelper ? std::vector<std::string>{"--stdio"} : std::vector<std::string>{});
  // Both answer a first short line before the timed one, so neither pays
  // for its start.
  if (isHelper) {
    child.hello();
  } else {
    child.send("{}\n");
    child.readLine();
  }
  Round round;
  auto start = Clock::now();
  child.send(line);
  std::string answer;
  child.readLine(&answer);
  round.ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  round.peakMb = child.peakRssKb() / 1024.0;
  if (isHelper && answer.find("\"ok\":true") == std::string::npos) {
    std::fprintf(stderr, "unexpected answer: %.200s\n", answer.c_str());
  }
  return round;
}

double median(std::vector<double> values) {
  std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const bool quick = argc > 1 && std::string(argv[1]) == "--quick";
  const std::string helper = TAVU_HELPER_PATH;
  const std::string ack = std::string(TAVU_BENCH_DIR) + "/line_ack";
  struct Size {
    const char* name;
    std::size_t bytes;
  };
  const Size sizes[] = {{"1 KB", 1024}, {"1 MB", 1 << 20}, {"10 MB", 10 << 20}, {"50 MB", 50 << 20}};
  std::printf("load at start: %s\n", tavu::bench::loadAverage().c_str());
  for (const Size& size : sizes) {
    const std::string line = requestLine(size.bytes);
    const int rounds = quick ? 3 : (size.bytes >= (10u << 20) ? 5 : 9);
    std::vector<double> helperMs, ackMs, helperMb, ackMb;
    for (int i = 0; i < rounds; ++i) {
      Round mine = oneRound(helper, true, line);
      Round theirs = oneRound(ack, false, line);
      helperMs.push_back(mine.ms);
      helperMb.push_back(mine.peakMb);
      ackMs.push_back(theirs.ms);
      ackMb.push_back(theirs.peakMb);
    }
    using tavu::bench::atMost;
    using tavu::bench::printFigure;
    const double lineMb = static_cast<double>(line.size()) / (1 << 20);
    double ackTime = median(ackMs);
    printFigure(std::string("request line ") + size.name + ", to its answer (vs getline + ack)",
                median(helperMs), "ms", atMost(5 * ackTime, "<= 5x baseline"), ackTime);
    printFigure(std::string("request line ") + size.name + ", peak memory (vs getline + ack)",
                median(helperMb), "MB", atMost(1.5 * lineMb + 10, "<= 1.5x line + 10 MB"), median(ackMb));
  }
  std::printf("load at end: %s\n", tavu::bench::loadAverage().c_str());
  return 0;
}
