// SPDX-License-Identifier: MIT
// The calls view: glut-events-calls is the same program with each call that the toolkit makes
// into it written as a line, in GLUT's own names, before the lines the callback writes.
//
// The program's sources stay as they are. The calls are taken at the edge, by the linker: with
// --wrap for the five glut*Func registrations, main's calls to them arrive here first, and
// each one installs a forwarding callback that writes the call line and then calls the
// program's own. GNU ld (Linux), MinGW's ld (Windows) and emscripten's wasm-ld (the page) all
// have --wrap, so one mechanism serves every build, and what is shown is the toolkit's real
// call with its real arguments, never inferred from the output.
//
// Call lines go through the program's own std::cout and are flushed at once: one stream, so
// a call line always comes before its callback's lines and after those of the call before.
//
// Under the replay tool (GLUT_EVENTS_CALLS_MARK set: channel.h) the calls are lines of the
// tool's own on that stream instead, and the tool learns from them which callbacks ran and when
// a pass of the loop has ended, without leaning on anything the program writes: the program
// can print what it likes. Then this layer also takes the events the program has no callback
// for (a key's release, a motion), and flushes what the program wrote when each callback
// returns.
#include "callbacks.h"
#include "channel.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

#if __has_include(<GL/freeglut_ext.h>)
#include <GL/freeglut_ext.h>
#else
// freeglut's own key codes, which emscripten's GLUT sends in part (Delete) but does not name.
#define GLUT_KEY_NUM_LOCK 0x006D
#define GLUT_KEY_BEGIN 0x006E
#define GLUT_KEY_DELETE 0x006F
#define GLUT_KEY_SHIFT_L 0x0070
#define GLUT_KEY_SHIFT_R 0x0071
#define GLUT_KEY_CTRL_L 0x0072
#define GLUT_KEY_CTRL_R 0x0073
#define GLUT_KEY_ALT_L 0x0074
#define GLUT_KEY_ALT_R 0x0075
#define GLUT_KEY_SUPER_L 0x0076
#define GLUT_KEY_SUPER_R 0x0077
#endif

#ifndef FGAPIENTRY
#define FGAPIENTRY // emscripten's GLUT has no calling convention to name
#endif

// The page's GLUT has no channel to a tool, and no wheel callback to take.
#ifdef __EMSCRIPTEN__
#define GLUT_EVENTS_CHANNEL 0
#else
#define GLUT_EVENTS_CHANNEL 1
#endif

extern "C" {
void FGAPIENTRY __real_glutDisplayFunc(void (*callback)());
void FGAPIENTRY __real_glutReshapeFunc(void (*callback)(int, int));
void FGAPIENTRY __real_glutMouseFunc(void (*callback)(int, int, int, int));
void FGAPIENTRY __real_glutKeyboardFunc(void (*callback)(unsigned char, int, int));
void FGAPIENTRY __real_glutSpecialFunc(void (*callback)(int, int, int));
void FGAPIENTRY __real_glutMotionFunc(void (*callback)(int, int));
void FGAPIENTRY __real_glutPassiveMotionFunc(void (*callback)(int, int));
#if GLUT_EVENTS_CHANNEL
void FGAPIENTRY __real_glutKeyboardUpFunc(void (*callback)(unsigned char, int, int));
void FGAPIENTRY __real_glutSpecialUpFunc(void (*callback)(int, int, int));
void FGAPIENTRY __real_glutMouseWheelFunc(void (*callback)(int, int, int, int));
void FGAPIENTRY __real_glutIdleFunc(void (*callback)());
#endif
}

namespace {

void (*programDisplay)() = nullptr;
void (*programReshape)(int, int) = nullptr;
void (*programMouse)(int, int, int, int) = nullptr;
void (*programKeyboard)(unsigned char, int, int) = nullptr;
void (*programSpecial)(int, int, int) = nullptr;
void (*programMotion)(int, int) = nullptr;
void (*programPassiveMotion)(int, int) = nullptr;
#if GLUT_EVENTS_CHANNEL
void (*programKeyboardUp)(unsigned char, int, int) = nullptr;
void (*programSpecialUp)(int, int, int) = nullptr;
void (*programMouseWheel)(int, int, int, int) = nullptr;
void (*programIdle)() = nullptr;
#endif

struct Name {
    int code;
    const char* name;
};

// The formatter would spread these tables over a column per entry, and the macro over five
// lines.
// clang-format off

// A code with the name GLUT gives it.
#define NAMED(code) Name{code, #code}

// Every special key that GLUT names; the last eleven are freeglut's own.
constexpr Name SPECIAL_KEYS[] = {
    NAMED(GLUT_KEY_F1), NAMED(GLUT_KEY_F2), NAMED(GLUT_KEY_F3), NAMED(GLUT_KEY_F4),
    NAMED(GLUT_KEY_F5), NAMED(GLUT_KEY_F6), NAMED(GLUT_KEY_F7), NAMED(GLUT_KEY_F8),
    NAMED(GLUT_KEY_F9), NAMED(GLUT_KEY_F10), NAMED(GLUT_KEY_F11), NAMED(GLUT_KEY_F12),
    NAMED(GLUT_KEY_LEFT), NAMED(GLUT_KEY_UP), NAMED(GLUT_KEY_RIGHT), NAMED(GLUT_KEY_DOWN),
    NAMED(GLUT_KEY_PAGE_UP), NAMED(GLUT_KEY_PAGE_DOWN), NAMED(GLUT_KEY_HOME),
    NAMED(GLUT_KEY_END), NAMED(GLUT_KEY_INSERT),
    NAMED(GLUT_KEY_NUM_LOCK), NAMED(GLUT_KEY_BEGIN), NAMED(GLUT_KEY_DELETE),
    NAMED(GLUT_KEY_SHIFT_L), NAMED(GLUT_KEY_SHIFT_R), NAMED(GLUT_KEY_CTRL_L),
    NAMED(GLUT_KEY_CTRL_R), NAMED(GLUT_KEY_ALT_L), NAMED(GLUT_KEY_ALT_R),
    NAMED(GLUT_KEY_SUPER_L), NAMED(GLUT_KEY_SUPER_R),
};

constexpr Name BUTTONS[] = {
    NAMED(GLUT_LEFT_BUTTON), NAMED(GLUT_MIDDLE_BUTTON), NAMED(GLUT_RIGHT_BUTTON),
};

constexpr Name STATES[] = {NAMED(GLUT_DOWN), NAMED(GLUT_UP)};

// clang-format on

// GLUT's name for the code where it has one, else the number.
template <size_t N> std::string code(const Name (&names)[N], int value)
{
    for (const Name& n : names) {
        if (n.code == value) {
            return n.name;
        }
    }
    return std::to_string(value);
}

// A printable character as a C character literal, anything else as its number.
std::string character(unsigned char key)
{
    if (key < ' ' || key > '~') {
        return std::to_string(static_cast<int>(key));
    }
    if (key == '\'' || key == '\\') {
        return std::string("'\\") + static_cast<char>(key) + "'";
    }
    return std::string("'") + static_cast<char>(key) + "'";
}

// "NAME(A, B, ...)" from its arguments.
template <typename... Args> std::string callLine(const char* name, const Args&... args)
{
    std::ostringstream line;
    line << name << "(";
    const char* separator = "";
    ((line << separator << args, separator = ", "), ...);
    line << ")";
    return line.str();
}

// The mark of the tool's channel, or nullptr where there is none.
const char* channelMark()
{
#if GLUT_EVENTS_CHANNEL
    static const char* const mark = [] {
        const char* value = std::getenv(calls::MARK_VARIABLE);
        return value != nullptr && *value != '\0' ? value : nullptr;
    }();
    return mark;
#else
    return nullptr;
#endif
}

// What the program wrote so far goes out now, whichever stream it used.
void flushProgram()
{
    std::cout.flush();
    std::fflush(stdout);
}

// A line on the channel, after everything the program wrote before it.
void channel(const std::string& line)
{
    flushProgram();
    std::fputs(channelMark(), stdout);
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Said before main: the program has this layer, and the tool may wait on it.
[[maybe_unused]] const bool hello = [] {
    if (channelMark() != nullptr) {
        channel(calls::HELLO);
    }
    return true;
}();

// The toolkit calls `line`, the program's own callback where `own`, else this layer's alone.
void called(const std::string& line, bool own)
{
    if (channelMark() != nullptr) {
        channel(std::string(own ? calls::CALL : calls::SEEN) + " " + line);
    } else if (own) {
        std::cout << line << std::endl;
    }
}

void announce(const char* name, bool set)
{
    if (channelMark() != nullptr) {
        channel(std::string(set ? calls::REGISTERED : calls::UNREGISTERED) + " " + name);
    }
}

#if GLUT_EVENTS_CHANNEL
bool passOwed = false;

// Runs once a pass of the loop has ended, its redraw done: the pass is said, and the program's
// own idle callback, if it has one, runs as it would have.
void idle()
{
    if (passOwed) {
        passOwed = false;
        channel(calls::PASS);
    }
    if (programIdle != nullptr) {
        programIdle();
        flushProgram();
    } else {
        __real_glutIdleFunc(nullptr);
    }
}
#endif

// A callback has returned: its lines go out, and the end of its pass will be said.
void returned()
{
#if GLUT_EVENTS_CHANNEL
    if (channelMark() != nullptr) {
        flushProgram();
        if (!passOwed) {
            passOwed = true;
            __real_glutIdleFunc(idle);
        }
    }
#endif
}

void showDisplay()
{
    called("display()", true);
    programDisplay();
    returned();
}

void showReshape(int width, int height)
{
    called(callLine("reshape", width, height), programReshape != nullptr);
    if (programReshape != nullptr) {
        programReshape(width, height);
    } else {
        // What the toolkit does where the program has no reshape callback.
        glViewport(0, 0, width, height);
    }
    returned();
}

void showMouse(int button, int state, int x, int y)
{
    called(callLine("mouse", code(BUTTONS, button), code(STATES, state), x, y),
           programMouse != nullptr);
    if (programMouse != nullptr) {
        programMouse(button, state, x, y);
    }
    returned();
}

void showKeyboard(unsigned char key, int x, int y)
{
    called(callLine("keyboard", character(key), x, y), programKeyboard != nullptr);
    if (programKeyboard != nullptr) {
        programKeyboard(key, x, y);
    }
    returned();
}

void showSpecial(int key, int x, int y)
{
    called(callLine("special", code(SPECIAL_KEYS, key), x, y), programSpecial != nullptr);
    if (programSpecial != nullptr) {
        programSpecial(key, x, y);
    }
    returned();
}

void showMotion(int x, int y)
{
    called(callLine("motion", x, y), programMotion != nullptr);
    if (programMotion != nullptr) {
        programMotion(x, y);
    }
    returned();
}

void showPassiveMotion(int x, int y)
{
    called(callLine("passiveMotion", x, y), programPassiveMotion != nullptr);
    if (programPassiveMotion != nullptr) {
        programPassiveMotion(x, y);
    }
    returned();
}

#if GLUT_EVENTS_CHANNEL
void showKeyboardUp(unsigned char key, int x, int y)
{
    called(callLine("keyboardUp", character(key), x, y), programKeyboardUp != nullptr);
    if (programKeyboardUp != nullptr) {
        programKeyboardUp(key, x, y);
    }
    returned();
}

void showSpecialUp(int key, int x, int y)
{
    called(callLine("specialUp", code(SPECIAL_KEYS, key), x, y), programSpecialUp != nullptr);
    if (programSpecialUp != nullptr) {
        programSpecialUp(key, x, y);
    }
    returned();
}

// Taken only where the program has one: with a wheel callback the toolkit no longer hands the
// wheel to the mouse callback.
void showMouseWheel(int wheel, int direction, int x, int y)
{
    called(callLine("mouseWheel", wheel, direction, x, y), true);
    programMouseWheel(wheel, direction, x, y);
    returned();
}
#endif

// Under the tool, every input event reaches this layer, whatever the program registered, so
// that the tool sees each one arrive (set on the current window, as registrations are).
void takeEveryEvent()
{
#if GLUT_EVENTS_CHANNEL
    if (channelMark() != nullptr) {
        __real_glutReshapeFunc(showReshape);
        __real_glutMouseFunc(showMouse);
        __real_glutKeyboardFunc(showKeyboard);
        __real_glutSpecialFunc(showSpecial);
        __real_glutMotionFunc(showMotion);
        __real_glutPassiveMotionFunc(showPassiveMotion);
        __real_glutKeyboardUpFunc(showKeyboardUp);
        __real_glutSpecialUpFunc(showSpecialUp);
    }
#endif
}

// The program's callback kept, and the toolkit handed this layer's (or nothing, where the
// program unregisters and no tool listens).
template <typename Callback, typename Registration>
void keep(Callback& kept, Callback callback, Callback shown, Registration registration,
          const char* name)
{
    kept = callback;
    registration(callback != nullptr || channelMark() != nullptr ? shown : nullptr);
    announce(name, callback != nullptr);
    takeEveryEvent();
}

} // namespace

// The registrations, as the linker routes them.
extern "C" {
void FGAPIENTRY __wrap_glutDisplayFunc(void (*callback)())
{
    // GLUT refuses a program without one: nothing of this layer's stands in for it.
    programDisplay = callback;
    __real_glutDisplayFunc(callback != nullptr ? showDisplay : nullptr);
    announce("display", callback != nullptr);
    takeEveryEvent();
}

void FGAPIENTRY __wrap_glutReshapeFunc(void (*callback)(int, int))
{
    keep(programReshape, callback, showReshape, __real_glutReshapeFunc, "reshape");
}

void FGAPIENTRY __wrap_glutMouseFunc(void (*callback)(int, int, int, int))
{
    keep(programMouse, callback, showMouse, __real_glutMouseFunc, "mouse");
}

void FGAPIENTRY __wrap_glutKeyboardFunc(void (*callback)(unsigned char, int, int))
{
    keep(programKeyboard, callback, showKeyboard, __real_glutKeyboardFunc, "keyboard");
}

void FGAPIENTRY __wrap_glutSpecialFunc(void (*callback)(int, int, int))
{
    keep(programSpecial, callback, showSpecial, __real_glutSpecialFunc, "special");
}

// The program registers no motion callback; one that a learner adds is shown as the others are.
void FGAPIENTRY __wrap_glutMotionFunc(void (*callback)(int, int))
{
    keep(programMotion, callback, showMotion, __real_glutMotionFunc, "motion");
}

void FGAPIENTRY __wrap_glutPassiveMotionFunc(void (*callback)(int, int))
{
    keep(programPassiveMotion, callback, showPassiveMotion, __real_glutPassiveMotionFunc,
         "passiveMotion");
}

#if GLUT_EVENTS_CHANNEL
void FGAPIENTRY __wrap_glutKeyboardUpFunc(void (*callback)(unsigned char, int, int))
{
    keep(programKeyboardUp, callback, showKeyboardUp, __real_glutKeyboardUpFunc, "keyboardUp");
}

void FGAPIENTRY __wrap_glutSpecialUpFunc(void (*callback)(int, int, int))
{
    keep(programSpecialUp, callback, showSpecialUp, __real_glutSpecialUpFunc, "specialUp");
}

void FGAPIENTRY __wrap_glutMouseWheelFunc(void (*callback)(int, int, int, int))
{
    programMouseWheel = callback;
    __real_glutMouseWheelFunc(callback != nullptr ? showMouseWheel : nullptr);
    announce("mouseWheel", callback != nullptr);
}

// The program's idle callback runs from this layer's, which is set while a pass is owed.
void FGAPIENTRY __wrap_glutIdleFunc(void (*callback)())
{
    programIdle = callback;
    if (channelMark() == nullptr) {
        __real_glutIdleFunc(callback);
        return;
    }
    __real_glutIdleFunc(callback != nullptr || passOwed ? idle : nullptr);
    announce("idle", callback != nullptr);
}
#endif
}
