// Whether the time of constantTimeMatch tells anything about the bytes it
// compares, tested the way dudect does: guesses against one 32-byte secret in
// classes interleaved at random (wrong in the first byte, wrong in the last
// byte, the secret itself), each call timed alone, and the classes compared
// by Welch's t-test on the raw times and on the times up to each of a range
// of percentiles (crops that shed a shared machine's interruptions). The
// largest |t| is the figure: above 4.5 the classes are told apart. The same
// harness run on an early-exit comparison shows that it can see a leak.
//
//   constant_time_bench [--quick] [measurements]
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif

#include "bench/figure_line.h"
#include "wire/constant_time_match.h"

namespace {

using Compare = bool (*)(std::string_view, std::string_view);

enum Class : std::uint8_t { kWrongFirst, kWrongLast, kEqual };
constexpr int kClasses = 3;
constexpr std::size_t kSecretBytes = 32;
constexpr std::size_t kBatch = 4096;  // guesses prepared at once: 128 KB, kept in cache
constexpr int kCrops = 100;
constexpr double kMinPerClass = 10000;  // a crop with fewer measurements says nothing
constexpr double kThreshold = 4.5;

// A clock with as fine a tick as the machine has: the cycle counter, fenced
// so the call is neither started early nor finished late.
inline std::uint64_t now() {
#if defined(__x86_64__) || defined(__i386__)
  _mm_lfence();
  std::uint64_t ticks = __rdtsc();
  _mm_lfence();
  return ticks;
#else
  return static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
#endif
}

const char* tickUnit() {
#if defined(__x86_64__) || defined(__i386__)
  return "cycles";
#else
  return "ns";
#endif
}

// What a comparison that leaks looks like: it stops at the first difference.
[[gnu::noinline]] bool earlyExitMatch(std::string_view presented, std::string_view expected) {
  if (presented.size() != expected.size()) return false;
  const volatile unsigned char* a = reinterpret_cast<const unsigned char*>(presented.data());
  const volatile unsigned char* b = reinterpret_cast<const unsigned char*>(expected.data());
  for (std::size_t i = 0; i < presented.size(); ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

// Running mean and variance (Welford), one per class and test.
struct Moments {
  double n = 0, mean = 0, m2 = 0;
  void add(double x) {
    n += 1;
    double delta = x - mean;
    mean += delta / n;
    m2 += delta * (x - mean);
  }
  double variance() const { return n > 1 ? m2 / (n - 1) : 0; }
};

double welchT(const Moments& a, const Moments& b) {
  double error = std::sqrt(a.variance() / a.n + b.variance() / b.n);
  return error > 0 ? (a.mean - b.mean) / error : 0;
}

// Test 0 takes every time; test k the times up to the k-th crop (up to, not
// below: cycle counts are coarse, and many calls take the same count).
struct TTests {
  std::vector<double> cropAt;
  std::vector<std::array<Moments, kClasses>> tests;

  explicit TTests(std::vector<double> crops) : cropAt(std::move(crops)), tests(cropAt.size() + 1) {}

  void add(Class c, double ticks) {
    tests[0][c].add(ticks);
    for (std::size_t k = 0; k < cropAt.size(); ++k) {
      if (ticks <= cropAt[k]) tests[k + 1][c].add(ticks);
    }
  }

  struct Largest {
    double t = 0;
    std::size_t test = 0;
  };
  Largest largestT(Class a, Class b) const {
    Largest largest;
    for (std::size_t k = 0; k < tests.size(); ++k) {
      const Moments &x = tests[k][a], &y = tests[k][b];
      if (x.n < kMinPerClass || y.n < kMinPerClass) continue;
      double t = std::fabs(welchT(x, y));
      if (t > largest.t) largest = {t, k};
    }
    return largest;
  }
};

class Harness {
 public:
  explicit Harness(std::uint64_t seed) : random_(seed) {
    for (auto& byte : secret_) byte = static_cast<char>(random_());
  }

  // One batch: random classes, guesses made before any clock runs, then
  // every call timed alone.
  void measureBatch(Compare compare, std::array<Class, kBatch>& classes, std::array<double, kBatch>& ticks) {
    std::uniform_int_distribution<int> pickClass(0, kClasses - 1);
    std::uniform_int_distribution<int> flip(1, 255);
    for (std::size_t i = 0; i < kBatch; ++i) {
      classes[i] = static_cast<Class>(pickClass(random_));
      char* guess = guesses_[i].data();
      std::memcpy(guess, secret_.data(), kSecretBytes);
      if (classes[i] == kWrongFirst) guess[0] = static_cast<char>(guess[0] ^ flip(random_));
      if (classes[i] == kWrongLast)
        guess[kSecretBytes - 1] = static_cast<char>(guess[kSecretBytes - 1] ^ flip(random_));
    }
    const std::string_view secret(secret_.data(), kSecretBytes);
    unsigned matches = 0;
    for (std::size_t i = 0; i < kBatch; ++i) {
      const std::string_view guess(guesses_[i].data(), kSecretBytes);
      std::uint64_t start = now();
      bool match = compare(guess, secret);
      std::uint64_t end = now();
      matches += match ? 1 : 0;
      ticks[i] = static_cast<double>(end - start);
    }
    matchesSeen_ += matches;
  }

  unsigned matchesSeen() const { return matchesSeen_; }

 private:
  std::mt19937_64 random_;
  std::array<char, kSecretBytes> secret_{};
  std::array<std::array<char, kSecretBytes>, kBatch> guesses_{};
  unsigned matchesSeen_ = 0;
};

struct Result {
  TTests::Largest firstVsLast, equalVsFirst;
  std::array<double, kClasses> medianTicks{};
  double perClass = 0;
  bool answersRight = false;
};

double median(std::vector<double> values) {
  std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
  return values[values.size() / 2];
}

// Crop thresholds from a first stretch of measurements (which is then left
// out), at the percentiles dudect uses: 1 - 0.5^(10 (k + 1) / 100).
Result check(Compare compare, std::size_t measurements, std::uint64_t seed) {
  Harness harness(seed);
  std::array<Class, kBatch> classes{};
  std::array<double, kBatch> ticks{};

  std::vector<double> first;
  for (int b = 0; b < 10; ++b) {
    harness.measureBatch(compare, classes, ticks);
    first.insert(first.end(), ticks.begin(), ticks.end());
  }
  std::sort(first.begin(), first.end());
  std::vector<double> crops;
  for (int k = 0; k < kCrops; ++k) {
    double p = 1 - std::pow(0.5, 10.0 * (k + 1) / kCrops);
    crops.push_back(first[static_cast<std::size_t>(p * static_cast<double>(first.size() - 1))]);
  }

  TTests tests(std::move(crops));
  std::array<std::vector<double>, kClasses> byClass;
  unsigned matchesBefore = harness.matchesSeen();
  std::size_t equalCount = 0;
  for (std::size_t done = 0; done < measurements; done += kBatch) {
    harness.measureBatch(compare, classes, ticks);
    for (std::size_t i = 0; i < kBatch; ++i) {
      tests.add(classes[i], ticks[i]);
      byClass[classes[i]].push_back(ticks[i]);
      if (classes[i] == kEqual) ++equalCount;
    }
  }
  Result result;
  result.firstVsLast = tests.largestT(kWrongFirst, kWrongLast);
  result.equalVsFirst = tests.largestT(kEqual, kWrongFirst);
  for (int c = 0; c < kClasses; ++c) result.medianTicks[c] = median(byClass[c]);
  result.perClass = tests.tests[0][kWrongFirst].n;
  // Only the equal guesses may match: a check that the timed calls did their work.
  result.answersRight = harness.matchesSeen() - matchesBefore == equalCount;
  return result;
}

std::string cropName(std::size_t test) {
  if (test == 0) return "all times";
  char text[48];
  std::snprintf(text, sizeof text, "times up to the %.1fth percentile",
                100 * (1 - std::pow(0.5, 10.0 * static_cast<double>(test) / kCrops)));
  return text;
}

void printDetails(const char* what, const Result& result) {
  std::printf(
      "%s: %.0f measurements per class; median %s: wrong first %.0f, wrong last %.0f, equal %.0f; "
      "largest |t| first vs last %.2f (%s), equal vs first %.2f (%s); answers %s\n",
      what, result.perClass, tickUnit(), result.medianTicks[kWrongFirst], result.medianTicks[kWrongLast],
      result.medianTicks[kEqual], result.firstVsLast.t, cropName(result.firstVsLast.test).c_str(),
      result.equalVsFirst.t, cropName(result.equalVsFirst.test).c_str(),
      result.answersRight ? "right" : "WRONG");
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t measurements = 1'000'000;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--quick") {
      measurements = 200'000;
    } else {
      measurements = std::strtoull(argv[i], nullptr, 10);
    }
  }
  std::random_device seeds;
  const std::uint64_t seed = (static_cast<std::uint64_t>(seeds()) << 32) | seeds();

  using tavu::bench::atLeast;
  using tavu::bench::atMost;
  using tavu::bench::printFigure;
  const std::string calls = " (" + std::to_string(measurements / 1000) + "k calls)";

  Result real = check(&tavu::constantTimeMatch, measurements, seed);
  printDetails("constantTimeMatch", real);
  printFigure("constantTimeMatch leak, wrong first vs last byte" + calls, real.firstVsLast.t, "|t|",
              atMost(kThreshold, "under 4.5"));
  printFigure("constantTimeMatch leak, equal vs wrong first byte" + calls, real.equalVsFirst.t, "|t|",
              atMost(kThreshold, "under 4.5"));

  // The control: if this does not stand out, the figures above prove nothing.
  Result leaky = check(&earlyExitMatch, measurements, seed);
  printDetails("early-exit comparison (control)", leaky);
  printFigure("control: early-exit compare, wrong first vs last byte" + calls, leaky.firstVsLast.t, "|t|",
              atLeast(kThreshold, "over 4.5 (leak seen)"));
  return real.answersRight && leaky.answersRight ? 0 : 1;
}
