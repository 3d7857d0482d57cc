// SPDX-License-Identifier: MIT
// The catalogue of the exercises (exercises/catalogue.txt): their names in the order they are
// best taken, a summary of each, and the hint for each kind of difference a check can find.
#pragma once

#include <array>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace trace {

// What a check found first: a line of the trace other than expected, a line missing (the
// program wrote nothing more before the next event, or at all), a line too many, or a picture
// that does not show the scene.
enum class Miss { Differs, Missing, Extra, Picture };
inline constexpr std::array<const char*, 4> MISS_NAMES = {"differs", "missing", "extra", "picture"};

struct Exercise {
    std::string name;
    std::string summary;
    std::array<std::string, MISS_NAMES.size()> hints; // by Miss
    const std::string& hint(Miss miss) const { return hints[static_cast<size_t>(miss)]; }
};

// A catalogue that cannot be read; what() reads "FILE:LINE: expected ..., found \"...\"".
class CatalogueError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The exercises in the catalogue's order. Lines: "exercise NAME" begins one; "summary TEXT";
// "hint KIND TEXT", KIND one of MISS_NAMES or "any" for every kind not given; # comments.
std::vector<Exercise> readCatalogue(std::string_view text, const std::string& fileName);
// The exercise of this name, or a CatalogueError that names those there are.
const Exercise& exerciseNamed(const std::vector<Exercise>& catalogue, std::string_view name);

} // namespace trace
