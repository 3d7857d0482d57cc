// SPDX-License-Identifier: MIT
// The host of the programs that the page compiles: the toolkit, OpenGL, the C++ library and
// the calls view, built once with emscripten. The learner's files, compiled in the browser, are
// a side module loaded beside it; this main gives the page their settings, then calls theirs.
#include <dlfcn.h>
#include <emscripten.h>

#include <iostream>

// EM_ASM's JavaScript names emscripten's own with a '$'.
#pragma clang diagnostic ignored "-Wdollar-in-identifier-extension"

int main()
{
    using Settings = const char* (*)();
    if (void* settings = dlsym(RTLD_DEFAULT, "glut_events_settings")) {
        EM_ASM(
            {
                if (Module['onSettings'])
                    Module['onSettings'](UTF8ToString($0));
            },
            reinterpret_cast<Settings>(settings)());
    }
    using Entry = int (*)(int, char**);
    // A wasm main has one of two names: with its arguments or without.
    for (const char* name : {"__main_argc_argv", "__original_main"}) {
        if (void* found = dlsym(RTLD_DEFAULT, name)) {
            char program[] = "glut-events";
            char* argv[] = {program, nullptr};
            return reinterpret_cast<Entry>(found)(1, argv);
        }
    }
    std::cerr << "The compiled files have no main function.\n";
    return 1;
}
