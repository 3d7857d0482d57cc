// SPDX-License-Identifier: MIT
// glut-events-replay: plays a script of events to glut-events on a private desktop (a bare X
// server, openbox, GNOME or KDE) or on --display NAME, and prints the program's trace with each
// event shown, as "# EVENT", above the lines it caused. After every event it waits until the
// program has answered it. It plays the glut-events installed beside it or, with --calls, the
// glut-events-calls there, which also shows each call the toolkit makes into the program;
// --program names another. A --program ending in .exe (the Windows build) runs under Wine.
// --fold prints a trace it printed before with each run of redraws made one, for comparing two.
//   glut-events-replay [--desktop bare|openbox|gnome|kde | --display NAME] [--calls]
//                      [--program PATH] SCRIPT
//   glut-events-replay --fold TRACE
#include "desktop/desktop_session.h"
#include "desktop/program_process.h"
#include "desktop/wine_prefix.h"
#include "desktop/x11_client.h"
#include "desktop/x11_xvfb.h"
#include "png.h"
#include "trace/calls.h"
#include "trace/exercise.h"
#include "trace/script.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <getopt.h>
#include <iostream>
#include <iterator>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

using desktop::Program;
using desktop::XClient;

namespace {

// Prints the program's lines as they are read, below the annotation of the event that caused
// them.
void show(const std::vector<std::string>& lines)
{
    for (const auto& l : lines) {
        std::cout << l << '\n';
    }
    std::cout.flush();
}

// Plays the script's events, one at a time, to the program's window and shows what each one
// caused; between events it keeps where the pointer is and whether the program has ended.
class Playback {
  public:
    // `direct`: on an X server of this tool's own with no window manager, and not under Wine.
    Playback(Program& program, XClient& x, bool managed, bool calls, bool direct)
        : program_(program), x_(x), calls_(calls), direct_(direct)
    {
        // The first window on a fresh desktop waits for the window manager's first frame,
        // which may first load the fonts and theme it decorates with.
        std::vector<std::string> first =
            program_.linesUntil("display() called...", desktop::timeout(std::chrono::seconds(60)));
        if (calls && (first.empty() || !trace::isCallLine(first.front()))) {
            throw std::runtime_error("--calls: the program shows no calls (glut-events-calls "
                                     "does; name it with --program)");
        }
        show(first);
        show({"display() called..."});
        window_ = x_.programWindow(program_.pid());
        // Keys go to the focused window; a window manager focuses a new window itself.
        if (!managed) {
            x_.focus(window_);
        }
        x_.movePointer(window_, pointerX_, pointerY_);
        // The first exposure may be answered by a late redraw: two markers see it through.
        marker();
        marker();
    }

    bool ended() const { return ended_; }

    void run(const trace::Command& c)
    {
        using trace::Command;
        switch (c.kind) {
        case Command::Click:
            move(c.x, c.y, c.text);
            button(c.button, true);
            button(c.button, false);
            break;
        case Command::Press:
        case Command::Release:
            move(c.x, c.y, c.text);
            button(c.button, c.kind == Command::Press);
            break;
        case Command::Move:
            // A motion asks for nothing the tool could wait for, and a marker would move the
            // pointer, dragging with a held button.
            move(c.x, c.y, c.text);
            handled();
            break;
        case Command::Wheel:
            // A wheel notch is a press and a release to X, but a compositor or Windows hands
            // on both with the press, and nothing with the release. The release may be handled
            // in one pass with the first marker, and redrawn after it; the second shows that.
            button(c.button, true);
            x_.button(c.button, false);
            marker();
            marker();
            break;
        case Command::Key:
            press(*c.keys.front());
            if (c.keys.front()->name == "Escape") {
                finish();
            } else {
                marker();
            }
            break;
        case Command::Type:
            for (const trace::Key* k : c.keys) {
                press(*k);
            }
            marker();
            break;
        case Command::Resize: {
            desktop::Geometry g = x_.geometry(window_);
            x_.resize(window_, c.x, c.y);
            if (g.width != c.x || g.height != c.y) {
                showThrough("reshape() called...");
            }
            marker();
            marker();
            break;
        }
        case Command::Shot: {
            trace::Image image = x_.capture(window_);
            replay::writePng(image, c.file);
            std::cout << "# wrote " << c.file << " (" << image.width() << " x "
                      << image.visibleHeight() << ")" << std::endl;
            break;
        }
        }
    }

  private:
    void move(int x, int y, const std::string& text)
    {
        desktop::Geometry g = x_.geometry(window_);
        if (x >= g.width || y >= g.height) {
            throw std::runtime_error("\"" + text + "\" is outside the window, which is " +
                                     std::to_string(g.width) + " x " + std::to_string(g.height));
        }
        pointerX_ = x;
        pointerY_ = y;
        x_.movePointer(window_, x, y);
    }

    // Waits until the program has handled the event sent last: after a second round trip the
    // server has sent it on, and the program is awake until it has handled it; asleep again,
    // it has drawn what the event asked for, if anything.
    void handled()
    {
        x_.sync();
        show(program_.settle());
    }

    // Straight from a bare server, a button event is awaited as a motion is (handled()). A
    // window manager may hold it a while (a grab for click-to-focus), and Wine sleeps where
    // the tool cannot see: there the tool waits for the redraw that each button event of
    // glut-events asks for. Where the calls are shown, that is one after the button's own
    // call: a late redraw of an earlier event may come first. Then it waits for the program
    // to sleep: the event may have asked for more (a motion the button brought, a callback of
    // a learner's that redraws twice).
    void button(unsigned int number, bool down)
    {
        x_.button(number, down);
        if (direct_) {
            handled();
            return;
        }
        for (bool called = false; !called;) {
            std::vector<std::string> lines;
            try {
                lines = program_.linesUntil("display() called...");
            } catch (const std::runtime_error& e) {
                throw std::runtime_error(std::string("after a button ") +
                                         (down ? "press" : "release") +
                                         ", the program drew nothing: here the tool waits for "
                                         "the redraw that each button event asks for (only on "
                                         "a bare X server of its own, with the native "
                                         "program, does it need none)\n" +
                                         e.what());
            }
            called = !calls_ || std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
                return trace::callName(l) == "mouse";
            });
            show(lines);
            show({"display() called..."});
        }
        show(program_.settle());
    }

    // A key pressed and released, with Shift held where a US keyboard needs it, as at a
    // keyboard.
    void press(const trace::Key& key)
    {
        const unsigned long shift = trace::keyNamed("Shift_L")->keysym;
        if (key.shift) {
            x_.key(shift, true);
        }
        x_.key(key.keysym, true);
        x_.key(key.keysym, false);
        if (key.shift) {
            x_.key(shift, false);
        }
    }

    // Shows the program's lines up to and with `line`.
    void showThrough(const std::string& line)
    {
        show(program_.linesUntil(line));
        show({line});
    }

    // F12 with the pointer at the window's top-left pixel, or the one below it when a script
    // event left the pointer there: its position line is then one that the script's own keys
    // cannot write, and it comes after everything that the events before it caused. It is
    // pressed inside the window, where every desktop reports the pointer to the program.
    void marker()
    {
        int y = pointerX_ == 0 && pointerY_ == 0 ? 1 : 0;
        x_.movePointer(window_, 0, y);
        x_.tap("F12");
        std::string line = "0 " + std::to_string(y) + " ";
        // The toolkit redraws once it has handled every pending event, the marker included:
        // what earlier events asked for may come after the marker's line.
        std::vector<std::string> before = program_.linesUntilSettled(line);
        // The marker's own call, where the program shows its calls, is no event's: the last
        // before its line, with only owed redraws after it.
        auto call = std::find(before.rbegin(), before.rend(),
                              "special(GLUT_KEY_F12, 0, " + std::to_string(y) + ")");
        if (call != before.rend()) {
            before.erase(std::next(call).base());
        }
        show(before);
        x_.movePointer(window_, pointerX_, pointerY_);
    }

    void finish()
    {
        while (!program_.atEnd()) {
            show({program_.nextLine()});
        }
        ended_ = true;
    }

    Program& program_;
    XClient& x_;
    bool calls_;
    bool direct_;
    desktop::Window window_ = 0;
    int pointerX_ = 150, pointerY_ = 150;
    bool ended_ = false;
};

// The program `name` in this tool's own directory (in the build tree, the one built beside
// it), or "" if there is none.
std::string besideThisTool(const std::string& name)
{
    char self[4096];
    ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) {
        return "";
    }
    std::string path(self, static_cast<size_t>(n));
    path = path.substr(0, path.rfind('/') + 1) + name;
    return ::access(path.c_str(), X_OK) == 0 ? path : "";
}

int usage(const char* self)
{
    std::cerr << "usage: " << self
              << " [--desktop bare|openbox|gnome|kde | --display NAME] [--calls] [--program PATH]"
                 " SCRIPT\n       "
              << self << " --fold TRACE\n";
    return 2;
}

// The text of a script or trace file, or a ScriptError that says in one sentence why it is
// none: a directory, a device, or larger than any script.
std::string readScript(const std::string& path)
{
    struct stat about {};
    if (::stat(path.c_str(), &about) != 0) {
        throw trace::ScriptError(path + ": cannot read it: " + std::strerror(errno));
    }
    if (S_ISDIR(about.st_mode)) {
        throw trace::ScriptError(path + ": this is a directory, not a file of lines");
    }
    if (!S_ISREG(about.st_mode) && !S_ISFIFO(about.st_mode)) {
        throw trace::ScriptError(path + ": this is a device or a socket, not a file of lines");
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw trace::ScriptError(path + ": cannot read it");
    }
    // One byte more than a script may have tells a larger one, whatever stat says of a pipe.
    std::string text(trace::MAX_SCRIPT_BYTES + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<size_t>(in.gcount()));
    if (in.bad()) {
        throw trace::ScriptError(path + ": cannot read it");
    }
    if (text.size() > trace::MAX_SCRIPT_BYTES) {
        throw trace::ScriptError(path + ": it is larger than 1 MiB, more than any script of "
                                        "events needs");
    }
    return text;
}

// --fold: the trace with each run of redraws made one.
int fold(const std::string& path)
{
    try {
        for (const std::string& line : trace::foldRedraws(trace::linesOf(readScript(path)))) {
            std::cout << line << '\n';
        }
        return std::cout.flush() ? 0 : 1;
    } catch (const trace::ScriptError& e) {
        std::cerr << "glut-events-replay: " << e.what() << "\n";
        return 2;
    }
}

} // namespace

int main(int argc, char** argv)
{
    std::string display, desktopName, programPath, scriptPath, folded;
    bool calls = false;
    const option options[] = {
        {"calls", no_argument, nullptr, 'c'},         {"desktop", required_argument, nullptr, 'k'},
        {"display", required_argument, nullptr, 'd'}, {"fold", required_argument, nullptr, 'f'},
        {"program", required_argument, nullptr, 'p'}, {}};
    // "+": the first argument that is not an option ends them, as a script's name.
    for (int o; (o = getopt_long(argc, argv, "+", options, nullptr)) != -1;) {
        switch (o) {
        case 'c':
            calls = true;
            break;
        case 'k':
            desktopName = optarg;
            break;
        case 'd':
            display = optarg;
            break;
        case 'p':
            programPath = optarg;
            break;
        case 'f':
            folded = optarg;
            break;
        default:
            return usage(argv[0]);
        }
    }
    if (!folded.empty()) {
        bool alone = optind == argc && argc == 3;
        return alone ? fold(folded) : usage(argv[0]);
    }
    if (optind != argc - 1) {
        return usage(argv[0]);
    }
    scriptPath = argv[optind];
    std::optional<desktop::Kind> kind =
        desktop::kindNamed(desktopName.empty() ? "bare" : desktopName);
    if (scriptPath.empty() || !kind || (!display.empty() && !desktopName.empty())) {
        return usage(argv[0]);
    }
    if (programPath.empty()) {
        const std::string name = calls ? "glut-events-calls" : "glut-events";
        programPath = besideThisTool(name);
        if (programPath.empty()) {
            std::cerr << "glut-events-replay: no " << name
                      << " installed beside this tool: name the program with --program PATH\n";
            return 2;
        }
    }

    std::vector<trace::Command> script;
    try {
        script = trace::parse(readScript(scriptPath), scriptPath);
    } catch (const trace::ScriptError& e) {
        std::cerr << e.what() << "\n";
        return 2;
    }

    // A reader that stops reading (`| head`) ends the tool through its own failing write, so
    // that the program, the desktop and the X server are stopped on the way out. Killed by
    // SIGPIPE, it would leave them running.
    std::signal(SIGPIPE, SIG_IGN);
    std::cout.exceptions(std::ios::badbit | std::ios::failbit);
    // Ctrl+C comes to this tool alone, which then stops the program and the server in order:
    // they lead process groups of their own. Killed by it, the tool would leave them running.
    desktop::stopOnSignals();

    std::optional<desktop::Xvfb> server;
    std::optional<desktop::Desktop> desk;
    std::optional<desktop::WinePrefix> wine;
    std::optional<Program> program;
    try {
        desktop::InputRoute input;
        Program::Options options{.display = display, .executable = programPath, .ownGroup = true};
        if (display.empty() && *kind == desktop::Kind::Bare) {
            // A bare X server needs no private namespaces (nor root): Xvfb picks a free display
            // itself and has no one else's processes about it.
            server.emplace(false, true);
            options.display = server->name();
        } else if (display.empty()) {
            desk.emplace(*kind);
            options.display = desk->display();
            options.env = desk->programEnvironment();
            input = desk->input();
        }
        if (desktop::isWindowsProgram(programPath)) {
            wine.emplace(*options.display);
            auto more = wine->environment();
            options.env.insert(options.env.end(), more.begin(), more.end());
        }
        program.emplace(options);
        XClient x(*options.display, input);
        std::cout << "# start" << std::endl;
        Playback playback(*program, x, desk && desk->managed(), calls,
                          server.has_value() && !wine.has_value());
        for (const trace::Command& c : script) {
            if (playback.ended()) {
                std::cout << "# the program has ended; the rest of the script is not played"
                          << std::endl;
                break;
            }
            std::cout << "# " << c.text << std::endl;
            playback.run(c);
        }
        if (playback.ended()) {
            desktop::ExitStatus status = program->wait();
            std::cout << "# the program ended with " << status.describe() << std::endl;
            return status.exited && status.code == 0 ? 0 : 1;
        }
        return 0;
    } catch (const desktop::Interrupted& i) {
        return 128 + i.signal;
    } catch (const std::ios_base::failure&) {
        // Nobody reads the output any more: ending quietly, as a tool killed by SIGPIPE does.
        return 1;
    } catch (const std::exception& e) {
        std::cerr << "glut-events-replay: " << e.what() << "\n";
        // Once its output has ended, the program is ending too (it may not be reaped yet).
        if (program && program->atEnd(std::chrono::milliseconds(0))) {
            std::cerr << "glut-events ended with " << program->wait().describe() << "\n"
                      << program->errors();
        }
        return 1;
    }
}
