// SPDX-License-Identifier: MIT
// The little JSON the page and the core exchange: read whole into values, written as text.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace trace {

struct JsonMember;

struct Json {
    enum Type { Null, Boolean, Number, String, Array, Object } type = Null;
    bool boolean = false;
    double number = 0;
    std::string string = {};
    std::vector<Json> items = {};
    // A vector may hold a type not yet complete; a pair may not.
    std::vector<JsonMember> members;

    // The member with this name of an object, or nullptr.
    const Json* member(std::string_view name) const;
};

struct JsonMember {
    std::string name;
    Json value;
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
