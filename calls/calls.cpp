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
#include "callbacks.h"

#include <iostream>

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

namespace {

void (*programDisplay)() = nullptr;
void (*programReshape)(int, int) = nullptr;
void (*programMouse)(int, int, int, int) = nullptr;
void (*programKeyboard)(unsigned char, int, int) = nullptr;
void (*programSpecial)(int, int, int) = nullptr;
void (*programMotion)(int, int) = nullptr;
void (*programPassiveMotion)(int, int) = nullptr;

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
template <size_t N> void writeCode(const Name (&names)[N], int code)
{
    for (const Name& n : names) {
        if (n.code == code) {
            std::cout << n.name;
            return;
        }
    }
    std::cout << code;
}

// A printable character as a C character literal, anything else as its number.
void writeCharacter(unsigned char key)
{
    if (key < ' ' || key > '~') {
        std::cout << static_cast<int>(key);
    } else if (key == '\'' || key == '\\') {
        std::cout << "'\\" << key << "'";
    } else {
        std::cout << "'" << key << "'";
    }
}

void showDisplay()
{
    std::cout << "display()" << std::endl;
    programDisplay();
}

void showReshape(int width, int height)
{
    std::cout << "reshape(" << width << ", " << height << ")" << std::endl;
    programReshape(width, height);
}

void showMouse(int button, int state, int x, int y)
{
    std::cout << "mouse(";
    writeCode(BUTTONS, button);
    std::cout << ", ";
    writeCode(STATES, state);
    std::cout << ", " << x << ", " << y << ")" << std::endl;
    programMouse(button, state, x, y);
}

void showKeyboard(unsigned char key, int x, int y)
{
    std::cout << "keyboard(";
    writeCharacter(key);
    std::cout << ", " << x << ", " << y << ")" << std::endl;
    programKeyboard(key, x, y);
}

void showSpecial(int key, int x, int y)
{
    std::cout << "special(";
    writeCode(SPECIAL_KEYS, key);
    std::cout << ", " << x << ", " << y << ")" << std::endl;
    programSpecial(key, x, y);
}

void showMotion(int x, int y)
{
    std::cout << "motion(" << x << ", " << y << ")" << std::endl;
    programMotion(x, y);
}

void showPassiveMotion(int x, int y)
{
    std::cout << "passiveMotion(" << x << ", " << y << ")" << std::endl;
    programPassiveMotion(x, y);
}

} // namespace

// The registrations, as the linker routes them: keep the program's callback, hand the toolkit
// the forwarding one (or nothing, where the program unregisters).
extern "C" {
void FGAPIENTRY __real_glutDisplayFunc(void (*callback)());
void FGAPIENTRY __real_glutReshapeFunc(void (*callback)(int, int));
void FGAPIENTRY __real_glutMouseFunc(void (*callback)(int, int, int, int));
void FGAPIENTRY __real_glutKeyboardFunc(void (*callback)(unsigned char, int, int));
void FGAPIENTRY __real_glutSpecialFunc(void (*callback)(int, int, int));
void FGAPIENTRY __real_glutMotionFunc(void (*callback)(int, int));
void FGAPIENTRY __real_glutPassiveMotionFunc(void (*callback)(int, int));

void FGAPIENTRY __wrap_glutDisplayFunc(void (*callback)())
{
    programDisplay = callback;
    __real_glutDisplayFunc(callback != nullptr ? showDisplay : nullptr);
}

void FGAPIENTRY __wrap_glutReshapeFunc(void (*callback)(int, int))
{
    programReshape = callback;
    __real_glutReshapeFunc(callback != nullptr ? showReshape : nullptr);
}

void FGAPIENTRY __wrap_glutMouseFunc(void (*callback)(int, int, int, int))
{
    programMouse = callback;
    __real_glutMouseFunc(callback != nullptr ? showMouse : nullptr);
}

void FGAPIENTRY __wrap_glutKeyboardFunc(void (*callback)(unsigned char, int, int))
{
    programKeyboard = callback;
    __real_glutKeyboardFunc(callback != nullptr ? showKeyboard : nullptr);
}

void FGAPIENTRY __wrap_glutSpecialFunc(void (*callback)(int, int, int))
{
    programSpecial = callback;
    __real_glutSpecialFunc(callback != nullptr ? showSpecial : nullptr);
}

// The program registers no motion callback; one that a learner adds is shown as the others are.
void FGAPIENTRY __wrap_glutMotionFunc(void (*callback)(int, int))
{
    programMotion = callback;
    __real_glutMotionFunc(callback != nullptr ? showMotion : nullptr);
}

void FGAPIENTRY __wrap_glutPassiveMotionFunc(void (*callback)(int, int))
{
    programPassiveMotion = callback;
    __real_glutPassiveMotionFunc(callback != nullptr ? showPassiveMotion : nullptr);
}
}
