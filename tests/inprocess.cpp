// SPDX-License-Identifier: MIT
// In-process support: a freeglut window on the private server, pixel read-back, captured stdout.
#include "inprocess.h"

#include "callbacks.h"
#include "desktop/x11_xvfb.h"
#include "scene.h"

#include <GL/glx.h>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <stdexcept>
#include <vector>

namespace inprocess {

void freshWindow()
{
    static bool created = false;
    if (!created) {
        std::string server = desktop::server().name();
        char arg0[] = "inprocess", arg1[] = "-display";
        char* argv[] = {arg0, arg1, server.data(), nullptr};
        int argc = 3;
        glutInit(&argc, argv);
        glutInitDisplayMode(GLUT_SINGLE | GLUT_RGB);
        glutInitWindowSize(WINDOW_WIDTH, WINDOW_HEIGHT);
        glutCreateWindow("in-process test window");
        glutDisplayFunc(display);
        // At exit freeglut destroys the window, then closes the display; Mesa 25 flushes a
        // context that is still current into the window that is gone (BadDrawable). atexit
        // handlers run in reverse order, so this one, registered after glutInit's, runs first.
        std::atexit([] {
            if (Display* dpy = glXGetCurrentDisplay()) {
                glXMakeCurrent(dpy, None, nullptr);
            }
        });
        created = true;
    }
    windowWidth = WINDOW_WIDTH;
    windowHeight = WINDOW_HEIGHT;
    pointCount = 0;
    for (int i = 0; i < MAX_POINTS; i++) {
        pointX[i] = pointY[i] = 0;
    }
    CapturedStdout quiet;
    reshape(WINDOW_WIDTH, WINDOW_HEIGHT);
}

trace::Image readPixels(int width, int height)
{
    std::vector<trace::Rgb> bottomUp(static_cast<size_t>(width) * static_cast<size_t>(height));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, bottomUp.data());
    std::vector<trace::Rgb> topDown;
    topDown.reserve(bottomUp.size());
    for (int y = height - 1; y >= 0; y--) {
        auto row = bottomUp.begin() + static_cast<long>(y) * width;
        topDown.insert(topDown.end(), row, row + width);
    }
    return trace::Image(width, height, std::move(topDown));
}

CapturedStdout::CapturedStdout()
{
    std::cout.flush();
    std::fflush(stdout);
    FILE* f = std::tmpfile();
    if (!f) {
        throw std::runtime_error("tmpfile failed");
    }
    file_ = desktop::Fd(::dup(fileno(f)));
    std::fclose(f);
    saved_ = desktop::Fd(::dup(1));
    ::dup2(file_.get(), 1);
}

CapturedStdout::~CapturedStdout()
{
    std::cout.flush();
    std::fflush(stdout);
    ::dup2(saved_.get(), 1);
}

std::string CapturedStdout::text()
{
    std::cout.flush();
    std::fflush(stdout);
    return desktop::readAll(file_.get());
}

} // namespace inprocess
