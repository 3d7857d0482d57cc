// SPDX-License-Identifier: MIT
// POSIX layer: scratch directories; every file that a test or tool makes lives in one, and goes
// with it.
#pragma once

#include <string>

namespace desktop {

// Owns a fresh directory under $TMPDIR (or /tmp); removes it, with everything in it, on
// destruction.
class ScratchDirectory {
  public:
    ScratchDirectory();
    ~ScratchDirectory();
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;
    const std::string& path() const { return path_; }
    // The path of a file in the directory, written with `content` unless that is empty.
    std::string file(const std::string& name, const std::string& content = "") const;

  private:
    std::string path_;
};

// Makes `to` a copy of the checkout at `from` (without its build trees, .git and node_modules),
// copying each file only where its content differs: a build kept in the copy then rebuilds
// only what changed since the copy was last made. True if it copied any file.
bool mirror(const std::string& from, const std::string& to);

} // namespace desktop
