// SPDX-License-Identifier: MIT
// Scratch directories made with mkdtemp and removed whole, and copies of a checkout.
#include "posix_scratch.h"

#include "posix_fd.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace desktop {

ScratchDirectory::ScratchDirectory()
{
    const char* tmpdir = std::getenv("TMPDIR");
    std::string parent = tmpdir && *tmpdir ? tmpdir : "/tmp";
    std::string name = parent + "/glut-events-XXXXXX";
    if (!::mkdtemp(name.data())) {
        throw std::runtime_error("cannot make a scratch directory in " + parent + ": " +
                                 std::strerror(errno));
    }
    path_ = name;
}

ScratchDirectory::~ScratchDirectory()
{
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string ScratchDirectory::file(const std::string& name, const std::string& content) const
{
    std::string path = path_ + "/" + name;
    if (!content.empty()) {
        // A full disk is the machine's fault, to be said as such: never a file read back short.
        std::FILE* out = std::fopen(path.c_str(), "wb");
        bool written = out && std::fwrite(content.data(), 1, content.size(), out) == content.size();
        int error = errno;
        if (out && std::fclose(out) != 0 && written) {
            written = false;
            error = errno;
        }
        if (!written) {
            throw std::runtime_error("cannot write the scratch file " + path + ": " +
                                     std::strerror(error));
        }
    }
    return path;
}

bool mirror(const std::string& from, const std::string& to)
{
    namespace fs = std::filesystem;
    bool copied = false;
    for (auto it = fs::recursive_directory_iterator(from); it != fs::recursive_directory_iterator();
         ++it) {
        fs::path name = it->path().filename();
        if (it->is_directory() && (name == "build" || name == ".git" || name == "node_modules")) {
            it.disable_recursion_pending();
            continue;
        }
        fs::path target = to / fs::relative(it->path(), from);
        // What the copy holds there may be of the other kind: a file become a directory.
        if (fs::exists(fs::symlink_status(target)) &&
            fs::is_directory(fs::symlink_status(target)) != it->is_directory()) {
            fs::remove_all(target);
        }
        if (it->is_directory()) {
            fs::create_directories(target);
        } else if (it->is_regular_file() &&
                   readFile(it->path().string()) != readFile(target.string())) {
            fs::copy_file(it->path(), target, fs::copy_options::overwrite_existing);
            copied = true;
        }
    }
    return copied;
}

} // namespace desktop
