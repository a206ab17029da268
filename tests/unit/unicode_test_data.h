// Loading the Unicode Consortium's test files, as Debian's unicode-data
// package installs them, for the conformance tests of unicode/.
#pragma once

#include <bzlib.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "unicode/utf8.h"

namespace tavu::unicode::testdata {

inline constexpr const char* kUnicodeDataDir = "/usr/share/unicode/";

inline std::optional<std::string> readPlainFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream contents;
  contents << in.rdbuf();
  return contents.str();
}

inline std::optional<std::string> readBzip2File(const std::string& path) {
  const std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!file) return std::nullopt;
  int error = BZ_OK;
  BZFILE* bz = BZ2_bzReadOpen(&error, file.get(), 0, 0, nullptr, 0);
  if (error != BZ_OK) return std::nullopt;
  std::string out;
  char buffer[1 << 16];
  while (error == BZ_OK) {
    const int n = BZ2_bzRead(&error, bz, buffer, sizeof buffer);
    if (n > 0) out.append(buffer, static_cast<std::size_t>(n));
  }
  const bool complete = error == BZ_STREAM_END;
  BZ2_bzReadClose(&error, bz);
  if (!complete) return std::nullopt;
  return out;
}

/// The file `relativePath` under /usr/share/unicode, plain or bzip2-compressed
/// (Debian compresses the larger ones), or nothing when it is not installed.
inline std::optional<std::string> readUnicodeDataFile(const std::string& relativePath) {
  const std::string path = kUnicodeDataDir + relativePath;
  if (auto plain = readPlainFile(path)) return plain;
  return readBzip2File(path + ".bz2");
}

/// The lines of `contents`, without their comments (from '#') and line ends.
inline std::vector<std::string> dataLines(const std::string& contents) {
  std::vector<std::string> lines;
  std::istringstream in(contents);
  for (std::string line; std::getline(in, line);) {
    line = line.substr(0, line.find('#'));
    lines.push_back(line);
  }
  return lines;
}

/// UTF-8 of a space-separated list of hexadecimal code points ("0044 0307").
inline std::string utf8FromHexList(std::string_view hexList) {
  std::string out;
  std::istringstream in{std::string(hexList)};
  for (std::string hex; in >> hex;) appendUtf8(out, static_cast<char32_t>(std::stoul(hex, nullptr, 16)));
  return out;
}

}  // namespace tavu::unicode::testdata
