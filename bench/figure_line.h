// One line per measured figure, the same in every benchmark, so bench/run can
// collect them from any program's output:
//   FIGURE <tab> name <tab> value <tab> unit <tab> target <tab> baseline <tab> ratio <tab> verdict
// The ratio is the figure against its target, turned so that 1.00 or less
// meets it; the baseline is the same work done by the least any program
// could do, with the figure's multiple of it.
#pragma once

#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>

namespace tavu::bench {

enum class Bound { kNone, kAtMost, kAtLeast };

struct Target {
  Bound bound = Bound::kNone;
  double limit = 0;  // in the figure's unit: the most (or least) it allows
  std::string text;  // as people read it: "< 5 ms", "<= 2x baseline"
};

inline Target atMost(double limit, std::string text) { return {Bound::kAtMost, limit, std::move(text)}; }
inline Target atLeast(double limit, std::string text) { return {Bound::kAtLeast, limit, std::move(text)}; }

// Enough digits to read, none that are noise.
inline std::string formatNumber(double value) {
  char text[32];
  double size = std::fabs(value);
  const char* pattern = size >= 1000 ? "%.0f" : size >= 100 ? "%.1f" : size >= 1 ? "%.2f" : "%.3g";
  std::snprintf(text, sizeof text, pattern, value);
  return text;
}

// The share of the target used: at most 1 when the figure meets it.
inline std::optional<double> ratioToTarget(double value, const Target& target) {
  switch (target.bound) {
    case Bound::kAtMost:
      if (target.limit == 0) return value == 0 ? 0.0 : INFINITY;
      return value / target.limit;
    case Bound::kAtLeast:
      return value == 0 ? INFINITY : target.limit / value;
    case Bound::kNone:
      break;
  }
  return std::nullopt;
}

// `baseline`, in the figure's unit, is the same work done by the least any
// program could do.
inline void printFigure(const std::string& name, double value, const std::string& unit,
                        const Target& target = {}, std::optional<double> baseline = std::nullopt) {
  std::optional<double> ratio = ratioToTarget(value, target);
  std::string ratioText = "-", verdict = "INFO";
  if (ratio) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", *ratio);
    ratioText = text;
    // NaN (a figure that could not be measured) meets nothing.
    verdict = *ratio <= 1.0 ? "PASS" : "MISS";
  }
  std::string baselineText = "-";
  if (baseline) {
    baselineText = formatNumber(*baseline) + " " + unit;
    if (*baseline > 0) {
      char multiple[32];
      std::snprintf(multiple, sizeof multiple, " (x%.2f)", value / *baseline);
      baselineText += multiple;
    }
  }
  std::printf("FIGURE\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n", name.c_str(), formatNumber(value).c_str(), unit.c_str(),
              target.text.empty() ? "-" : target.text.c_str(), baselineText.c_str(), ratioText.c_str(),
              verdict.c_str());
  std::fflush(stdout);
}

}  // namespace tavu::bench
