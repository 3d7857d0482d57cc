// SPDX-License-Identifier: MIT
// A Wine prefix per desktop, so that its wineserver and registry are the desktop's own.
#include "wine_prefix.h"

#include "desktop_daemon.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace desktop {

bool isWindowsProgram(const std::string& path)
{
    return path.size() > 4 && path.compare(path.size() - 4, 4, ".exe") == 0;
}

bool wineInstalled()
{
    const char* path = std::getenv("PATH");
    std::istringstream directories(path != nullptr ? path : "");
    for (std::string directory; std::getline(directories, directory, ':');) {
        if (!directory.empty() && ::access((directory + "/wine").c_str(), X_OK) == 0) {
            return true;
        }
    }
    return false;
}

bool wineReshapesWithoutWindowManager()
{
    // "wine --version" names it as "wine-10.0 (Debian 10.0~repack-6)".
    static const bool reshapes = [] {
        ScratchDirectory dir;
        std::string log = dir.file("wine-version.log");
        try {
            runToEnd({"wine", "--version"}, {"LD_PRELOAD="}, log, timeout());
        } catch (const std::exception&) {
            return true;
        }
        std::string text = readFile(log);
        size_t at = text.find("wine-");
        return at == std::string::npos || std::atoi(text.c_str() + at + 5) < 10;
    }();
    return reshapes;
}

WinePrefix::WinePrefix(const std::string& display)
{
    ::mkdir(directory_.file("home").c_str(), 0700);
    // Booted on the desktop's display: a prefix first booted with none has no display driver.
    std::vector<std::string> env = environment();
    env.push_back("DISPLAY=" + display);
    runToEnd({"wineboot", "--init"}, env, directory_.file("wineboot.log"),
             timeout(milliseconds(120000)));
}

WinePrefix::~WinePrefix()
{
    try {
        runToEnd({"wineserver", "--kill"}, environment(), directory_.file("wineserver.log"),
                 timeout());
    } catch (const std::exception&) {
        // A wineserver that is already gone is what was wanted.
    }
    removeServerDirectory();
}

void WinePrefix::removeServerDirectory() const
{
    // Debian's Wine makes its server's directory with mkdtemp in /tmp and writes its name into
    // the prefix; the server, gone by now, leaves it behind.
    std::string name;
    std::getline(std::ifstream(directory_.file("prefix") + "/wineserver"), name);
    if (name.rfind("wine-", 0) != 0 || name.find('/') != std::string::npos) {
        return;
    }
    std::error_code ignored;
    std::filesystem::remove_all("/tmp/" + name, ignored);
}

std::vector<std::string> WinePrefix::environment() const
{
    // No downloads of Mono or Gecko are offered (the program needs neither), and no menu
    // entries are made. Wine writes into the home directory: it is the prefix's own. TMPDIR is
    // unset: Debian's Wine 10 aborts in wineboot with any TMPDIR at all, so its server's
    // directory stays in /tmp, removed with the prefix.
    std::string home = directory_.file("home");
    return {"WINEPREFIX=" + directory_.file("prefix"),
            "WINEDEBUG=-all",
            "WINEDLLOVERRIDES=mscoree,mshtml,winemenubuilder.exe=d",
            "TMPDIR=",
            "HOME=" + home,
            "XDG_CONFIG_HOME=" + home + "/.config",
            "XDG_DATA_HOME=" + home + "/.local/share",
            "XDG_CACHE_HOME=" + home + "/.cache",
            "LD_PRELOAD="};
}

} // namespace desktop
