// SPDX-License-Identifier: MIT
// Compiled with each program that the page compiles, from the learner's config.h: its
// settings, which the host (host.cpp) gives the page for its texts that name them.
#include "settings.h"

#include <string>

extern "C" const char* glut_events_settings()
{
    static const std::string text = page_settings::settingsJson();
    return text.c_str();
}
