// A Wine prefix per desktop, so that its wineserver and registry are the desktop's own.
#include "wine.h"

#include "daemon.h"

#include <cstdlib>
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
}

std::vector<std::string> WinePrefix::environment() const
{
    // No downloads of Mono or Gecko are offered (the program needs neither), and no menu
    // entries are made. Debian's Wine keeps its server's directory in TMPDIR, and Wine writes
    // into the home directory: both are the prefix's own.
    std::string home = directory_.file("home");
    return {"WINEPREFIX=" + directory_.file("prefix"),
            "WINEDEBUG=-all",
            "WINEDLLOVERRIDES=mscoree,mshtml,winemenubuilder.exe=d",
            "TMPDIR=" + directory_.path(),
            "HOME=" + home,
            "XDG_CONFIG_HOME=" + home + "/.config",
            "XDG_DATA_HOME=" + home + "/.local/share",
            "XDG_CACHE_HOME=" + home + "/.cache",
            "LD_PRELOAD="};
}

} // namespace desktop
