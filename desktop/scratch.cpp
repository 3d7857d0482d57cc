// Scratch directories made with mkdtemp and removed whole.
#include "scratch.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace desktop {

// The constructor lets mkdtemp create the directory and fill in its name, which path_ keeps for
// file() to build paths on and for the destructor to delete recursively.
ScratchDirectory::ScratchDirectory()
{
    char name[] = "/tmp/glut-events-XXXXXX";
    if (!::mkdtemp(name)) {
        throw std::runtime_error("mkdtemp failed");
    }
    path_ = name;
}

ScratchDirectory::~ScratchDirectory()
{
    // Passing an error_code makes a failed removal return quietly; an exception leaving a
    // destructor would end the process.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string ScratchDirectory::file(const std::string& name, const std::string& content) const
{
    std::string path = path_ + "/" + name;
    if (!content.empty()) {
        std::ofstream(path) << content;
    }
    return path;
}

} // namespace desktop
