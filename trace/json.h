// SPDX-License-Identifier: MIT
// The little JSON the page and the core exchange: read whole into values, written as text.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace trace {

struct Json {
    enum Type { Null, Boolean, Number, String, Array, Object } type = Null;
    bool boolean = false;
    double number = 0;
    std::string string = {};
    std::vector<Json> items = {};
    std::vector<std::pair<std::string, Json>> members = {};

    // The member with this name of an object, or nullptr.
    const Json* member(std::string_view name) const;
};

class JsonError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The value the text holds, or a JsonError saying where it is not JSON.
Json readJson(std::string_view text);
// The string as a JSON string, quotes included.
std::string jsonString(std::string_view text);

} // namespace trace
