// SPDX-License-Identifier: MIT
// glut-events-replay: plays a script of events to glut-events on a private desktop (a bare X
// server, openbox, GNOME or KDE) or on --display NAME, and prints the program's trace with each
// event shown, as "# EVENT", above the lines it caused. After every event it waits until the
// program has handled it, and sends nothing the script did not ask for. It plays the
// glut-events-calls installed beside it, whose calls layer tells it which callbacks ran
// (calls/channel.h); --calls also shows them, each call the toolkit makes into the program;
// --program names another. A --program ending in .exe (the Windows build) runs under Wine.
// --diff says what changed from one trace it printed to another, event by event.
//   glut-events-replay [--desktop bare|openbox|gnome|kde | --display NAME] [--calls]
//                      [--program PATH] SCRIPT
//   glut-events-replay --diff BEFORE AFTER
#include "desktop/delivery.h"
#include "desktop/desktop_session.h"
#include "desktop/program_calls.h"
#include "desktop/program_process.h"
#include "desktop/wine_prefix.h"
#include "desktop/x11_client.h"
#include "desktop/x11_xvfb.h"
#include "diff.h"
#include "png.h"
#include "trace/exercise.h"
#include "trace/script.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <getopt.h>
#include <iostream>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

using desktop::Output;
using desktop::Program;
using desktop::XClient;

namespace {

// Where the program runs, as far as the waits go.
struct Stage {
    desktop::Kind kind = desktop::Kind::Bare;
    bool managed = false; // a window manager focuses and frames the window
    bool own = false;     // an X server of this tool's own, with nothing between it and the program
    bool windows = false; // the Windows build, under Wine
};

// Callbacks, any of these names, that an event brings: so many of them.
struct Wanted {
    std::vector<std::string> names;
    int count;
};

// Plays the script's events, one at a time, to the program's window and shows what each one
// caused; between events it keeps where the pointer is and whether the program has ended.
//
// How it knows an event was handled: on its own bare server, with the native program, an X
// round trip and then the program asleep in the toolkit's select() prove it. Elsewhere a window
// manager, a compositor or Wine may hold an event a while, and sleep where the tool cannot see:
// there it waits for the callbacks that the event brings there (desktop/delivery.h), as the
// calls layer reports them, and then for the end of the loop's pass that ran the last of them,
// its redraw included.
class Playback {
  public:
    Playback(Program& program, const std::string& mark, XClient& x, Stage stage, bool calls,
             std::string scriptName)
        : program_(program), reader_(program, mark), x_(x), stage_(stage), calls_(calls),
          scriptName_(std::move(scriptName))
    {
        // The first window on a fresh desktop waits for the window manager's first frame,
        // which may first load the fonts and theme it decorates with.
        window_ = x_.programWindow(program_.pid(), desktop::timeout(std::chrono::seconds(60)),
                                   program_.endedFd());
        // The calls layer says hello before main, long before the window is there.
        std::vector<Output> early = reader_.available();
        channel_ = std::any_of(early.begin(), early.end(),
                               [](const Output& o) { return o.kind == Output::Hello; });
        if (calls_ && !channel_) {
            throw std::runtime_error("--calls: the program shows no calls (glut-events-calls "
                                     "does; name it with --program)");
        }
        if (!channel_ && !stage_.own) {
            throw std::runtime_error(
                "the program has no calls layer: here the tool learns from it which callbacks "
                "ran (only on a bare X server of its own, with the native program, does it need "
                "none): play glut-events-calls, as it does unless --program names another");
        }
        // Keys go to the focused window; a window manager focuses a new window itself.
        if (!stage_.managed) {
            x_.focus(window_);
        }
        std::vector<Wanted> wanted = {{{"display"}, 1}};
        if (!x_.pointerAt(window_, pointerX_, pointerY_)) {
            wanted.push_back({{"motion", "passiveMotion"}, 1});
        }
        x_.movePointer(window_, pointerX_, pointerY_);
        awaitCalls(wanted, desktop::timeout(std::chrono::seconds(60)), early);
    }

    bool ended() const { return ended_; }

    // A command that this window cannot take, refused before anything of it is sent: only the
    // running program knows its window's size.
    void check(const trace::Command& c)
    {
        using trace::Command;
        if (c.kind != Command::Click && c.kind != Command::Press && c.kind != Command::Release &&
            c.kind != Command::Move) {
            return;
        }
        desktop::Geometry g = x_.geometry(window_);
        if (c.x >= g.width || c.y >= g.height) {
            throw trace::ScriptError(scriptName_ + ":" + std::to_string(c.line) + ": `" +
                                     trace::shown(c.text) + "` is outside the window, which is " +
                                     std::to_string(g.width) + " x " + std::to_string(g.height));
        }
    }

    void run(const trace::Command& c)
    {
        using trace::Command;
        command_ = &c;
        switch (c.kind) {
        case Command::Click:
            move(c.x, c.y);
            button(c.button, true);
            button(c.button, false);
            break;
        case Command::Press:
        case Command::Release:
            move(c.x, c.y);
            button(c.button, c.kind == Command::Press);
            break;
        case Command::Move: {
            bool there = x_.pointerAt(window_, c.x, c.y);
            move(c.x, c.y);
            if (there) {
                awaitCalls({});
            } else {
                awaitCalls({{{"motion", "passiveMotion"}, 1}});
            }
            break;
        }
        case Command::Wheel:
            button(c.button, true);
            button(c.button, false);
            break;
        case Command::Key:
        case Command::Type: {
            int releases = 0;
            for (const trace::Key* k : c.keys) {
                releases += press(*k);
            }
            awaitCalls({{{"keyboardUp", "specialUp"}, releases}});
            break;
        }
        case Command::Resize: {
            desktop::Geometry g = x_.geometry(window_);
            x_.resize(window_, c.x, c.y);
            // Wine with no window manager may keep the program at its size.
            bool told = (g.width != c.x || g.height != c.y) &&
                        !(stage_.windows && !stage_.managed &&
                          !desktop::wineReshapesWithoutWindowManager());
            awaitCalls(told ? std::vector<Wanted>{{{"reshape"}, 1}} : std::vector<Wanted>{});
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
    void move(int x, int y)
    {
        pointerX_ = x;
        pointerY_ = y;
        x_.movePointer(window_, x, y);
    }

    // A button event, and the calls it brings here (see Delivery): a notch's release brings
    // none, and with a wheel callback of the program's the wheel's press brings that alone.
    void button(unsigned int number, bool down)
    {
        x_.button(number, down);
        desktop::Delivery d = desktop::buttonDelivery(stage_.kind, stage_.windows, number);
        bool wheel = (number == 4 || number == 5) && registered_.count("mouseWheel") > 0;
        if (d == desktop::Delivery::Nothing ||
            (!down && (wheel || d == desktop::Delivery::Notch))) {
            awaitCalls({});
        } else if (wheel) {
            awaitCalls({{{"mouseWheel"}, 1}});
        } else {
            awaitCalls({{{"mouse"}, d == desktop::Delivery::Notch ? 2 : 1}});
        }
    }

    // A key pressed and released, with Shift held where a US keyboard needs it, as at a
    // keyboard; the releases that reach a callback.
    int press(const trace::Key& key)
    {
        const trace::Key& shift = *trace::keyNamed("Shift_L");
        if (key.shift) {
            x_.key(shift.keysym, true);
        }
        x_.key(key.keysym, true);
        x_.key(key.keysym, false);
        if (key.shift) {
            x_.key(shift.keysym, false);
        }
        return (key.shift ? 1 : 0) + (desktop::releaseCalls(stage_.windows, key.keysym) ? 1 : 0);
    }

    // Shows what the program wrote, and the calls where they are asked for; keeps what the
    // calls layer says about the program.
    void absorb(const Output& o)
    {
        switch (o.kind) {
        case Output::Line:
            std::cout << o.text << '\n';
            break;
        case Output::Call:
            if (calls_) {
                std::cout << o.text << '\n';
            }
            break;
        case Output::Hello:
            channel_ = true;
            break;
        case Output::Registered:
            registered_.insert(o.text);
            break;
        case Output::Unregistered:
            registered_.erase(o.text);
            break;
        case Output::Seen:
        case Output::Pass:
            break;
        }
    }
    void absorb(const std::vector<Output>& all)
    {
        for (const Output& o : all) {
            absorb(o);
        }
        std::cout.flush();
    }

    // Waits until the event just sent has been handled, as the class says, and shows what it
    // caused. `wanted`: the calls it brings here, none where it brings none.
    // `early`: what came before it was sent, and may hold some of them (the start's).
    void awaitCalls(const std::vector<Wanted>& wanted,
                    desktop::milliseconds wait = desktop::timeout(),
                    const std::vector<Output>& early = {})
    {
        // With an idle callback of its own the program never sleeps.
        if (stage_.own && registered_.count("idle") == 0) {
            absorb(early);
            x_.sync();
            absorb(settled(wait));
            ended_ = reader_.atEnd();
            return;
        }
        auto deadline = desktop::Clock::now() + wait;
        std::vector<int> seen(wanted.size(), 0);
        auto missing = [&]() -> const Wanted* {
            for (size_t i = 0; i < wanted.size(); i++) {
                if (seen[i] < wanted[i].count) {
                    return &wanted[i];
                }
            }
            return nullptr;
        };
        // Then the end of the pass that ran the last of them, if any is owed: a key that
        // reaches no callback (Pause) begins no pass.
        bool passOwed =
            std::any_of(wanted.begin(), wanted.end(), [](const Wanted& w) { return w.count > 0; });
        size_t taken = 0;
        while (missing() != nullptr || passOwed) {
            std::optional<Output> o;
            try {
                o = taken < early.size() ? early[taken++] : reader_.next(deadline);
            } catch (const std::runtime_error&) {
                throw std::runtime_error(unhandled(missing()));
            }
            if (!o) {
                ended_ = true;
                std::cout.flush();
                return;
            }
            absorb(*o);
            for (size_t i = 0; i < wanted.size(); i++) {
                for (const std::string& name : wanted[i].names) {
                    seen[i] += o->calls(name) ? 1 : 0;
                }
            }
            passOwed = passOwed && !(missing() == nullptr && o->kind == Output::Pass);
        }
        absorb(std::vector<Output>(early.begin() + static_cast<long>(taken), early.end()));
        // The native program asleep: what came in meanwhile is handled too.
        if (!stage_.windows && registered_.count("idle") == 0) {
            absorb(settled(wait));
        } else {
            absorb(reader_.available());
        }
        ended_ = reader_.atEnd();
    }

    // The native program's lines once it sleeps; a program that does not means a callback that
    // does not return.
    std::vector<Output> settled(desktop::milliseconds wait)
    {
        try {
            return reader_.settle(wait);
        } catch (const std::runtime_error&) {
            throw std::runtime_error(unhandled(nullptr));
        }
    }

    // Why the tool gave up on the event being played: the calls it waited for did not come,
    // or the program was still busy.
    std::string unhandled(const Wanted* missing) const
    {
        std::string where = command_ == nullptr
                                ? "at the start"
                                : scriptName_ + ":" + std::to_string(command_->line) + ": `" +
                                      trace::shown(command_->text) + "`";
        if (missing == nullptr) {
            return where + ": the program was still busy with it when the tool gave up waiting " +
                   "(does a callback not return?)";
        }
        std::string names;
        for (const std::string& n : missing->names) {
            names += (names.empty() ? "" : " or ") + n;
        }
        return where + ": the toolkit did not call " + names +
               " in time, which this event brings here (is the window still there, and focused?)";
    }

    Program& program_;
    desktop::CallsReader reader_;
    XClient& x_;
    Stage stage_;
    bool calls_;
    std::string scriptName_;
    const trace::Command* command_ = nullptr;
    bool channel_ = false;
    std::set<std::string> registered_;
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
              << self << " --diff BEFORE AFTER\n";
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

// --diff: what changed from one trace to the other, event by event, and a line that sums it
// up; status 0 where they are the same but for the merging of redraws, 1 where not.
int diff(const std::string& before, const std::string& after)
{
    try {
        replay::TraceDiff d = replay::diffTraces(trace::linesOf(readScript(before)),
                                                 trace::linesOf(readScript(after)));
        for (const std::string& line : d.lines) {
            std::cout << line << '\n';
        }
        std::cout << d.summary << '\n';
        return !std::cout.flush() ? 2 : d.same ? 0 : 1;
    } catch (const trace::ScriptError& e) {
        std::cerr << "glut-events-replay: " << e.what() << "\n";
        return 2;
    }
}

} // namespace

int main(int argc, char** argv)
{
    std::string display, desktopName, programPath, scriptPath;
    bool calls = false, diffing = false;
    const option options[] = {
        {"calls", no_argument, nullptr, 'c'},         {"desktop", required_argument, nullptr, 'k'},
        {"display", required_argument, nullptr, 'd'}, {"program", required_argument, nullptr, 'p'},
        {"diff", no_argument, nullptr, 'D'},          {}};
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
        case 'D':
            diffing = true;
            break;
        default:
            return usage(argv[0]);
        }
    }
    if (diffing) {
        bool alone = optind == argc - 2 && argc == 4;
        return alone ? diff(argv[optind], argv[optind + 1]) : usage(argv[0]);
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
        programPath = besideThisTool("glut-events-calls");
        if (programPath.empty()) {
            std::cerr << "glut-events-replay: no glut-events-calls installed beside this tool: "
                         "name the program with --program PATH\n";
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
        const std::string mark = desktop::newMark();
        Program::Options options{.display = display,
                                 .env = {desktop::markEnvironment(mark)},
                                 .executable = programPath,
                                 .ownGroup = true};
        if (display.empty() && *kind == desktop::Kind::Bare) {
            // A bare X server needs no private namespaces (nor root): Xvfb picks a free display
            // itself and has no one else's processes about it.
            server.emplace(false, true);
            options.display = server->name();
        } else if (display.empty()) {
            desk.emplace(*kind);
            options.display = desk->display();
            auto more = desk->programEnvironment();
            options.env.insert(options.env.end(), more.begin(), more.end());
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
        Stage stage{.kind = *kind,
                    .managed = desk && desk->managed(),
                    .own = server.has_value() && !wine.has_value(),
                    .windows = wine.has_value()};
        Playback playback(*program, mark, x, stage, calls, scriptPath);
        for (const trace::Command& c : script) {
            if (playback.ended()) {
                std::cout << "# the program has ended; the rest of the script is not played"
                          << std::endl;
                break;
            }
            playback.check(c);
            std::cout << "# " << c.text << std::endl;
            playback.run(c);
        }
        if (playback.ended()) {
            desktop::ExitStatus status = program->wait();
            std::cout << "# the program ended with " << status.describe() << std::endl;
            bool clean = status.exited && status.code == 0;
            // What it said as it failed (a sanitizer's report, say) is the caller's to read.
            if (!clean) {
                std::cerr << program->errors();
            }
            return clean ? 0 : 1;
        }
        return 0;
    } catch (const desktop::Interrupted& i) {
        return 128 + i.signal;
    } catch (const trace::ScriptError& e) {
        std::cerr << e.what() << "\n";
        return 2;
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
