// A response dictionary: a flat map of text keys to text, integer or boolean
// values, written as one compact JSON line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace tavu {

using ResponseValue = std::variant<std::string, std::int64_t, bool>;

class Response {
 public:
  /// Sets a key; setting it again replaces the value in place. Booleans stay
  /// booleans, every other integer becomes a 64-bit integer, text stays text.
  template <typename T>
  Response& set(std::string_view key, T&& value) {
    using V = std::decay_t<T>;
    if constexpr (std::is_same_v<V, bool>) {
      return put(key, ResponseValue(static_cast<bool>(value)));
    } else if constexpr (std::is_integral_v<V>) {
      return put(key, ResponseValue(static_cast<std::int64_t>(value)));
    } else if constexpr (std::is_same_v<V, ResponseValue>) {
      return put(key, std::forward<T>(value));
    } else {
      return put(key, ResponseValue(std::string(std::forward<T>(value))));
    }
  }

  /// The value of a key, or null.
  const ResponseValue* find(std::string_view key) const;
  const std::vector<std::pair<std::string, ResponseValue>>& entries() const { return entries_; }
  std::size_t size() const { return entries_.size(); }

 private:
  Response& put(std::string_view key, ResponseValue value);
  std::vector<std::pair<std::string, ResponseValue>> entries_;
};

/// The three keys every request-server response starts with.
Response baseResponse(std::int64_t version, std::string_view id, bool ok);

}  // namespace tavu
