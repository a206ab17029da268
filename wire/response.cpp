#include "wire/response.h"

namespace tavu {

Response& Response::put(std::string_view key, ResponseValue value) {
  for (auto& entry : entries_) {
    if (entry.first == key) {
      entry.second = std::move(value);
      return *this;
    }
  }
  entries_.emplace_back(std::string(key), std::move(value));
  return *this;
}

const ResponseValue* Response::find(std::string_view key) const {
  for (const auto& entry : entries_) {
    if (entry.first == key) return &entry.second;
  }
  return nullptr;
}

Response baseResponse(std::int64_t version, std::string_view id, bool ok) {
  Response response;
  response.set("v", version).set("id", id).set("ok", ok);
  return response;
}

}  // namespace tavu
