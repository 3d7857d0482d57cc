// SPDX-License-Identifier: MIT
// The floor: the same job as glut-events written directly on Xlib and GLX, with no toolkit.
// Same settings (src/config.h), visual, drawing and event-loop shape (drain every pending event,
// then redraw once if asked), and the same lines for reshapes, redraws, clicks and Escape, so
// that benchmarks show what the toolkit adds. Special keys, which the benchmark never presses,
// write nothing.
#include "src/config.h"

#include <GL/glu.h>
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <cstdlib>
#include <iostream>

namespace {

int windowWidth = WINDOW_WIDTH;
int windowHeight = WINDOW_HEIGHT;
int pointX[MAX_POINTS] = {};
int pointY[MAX_POINTS] = {};
int pointCount = 0;

void reshape(int width, int height)
{
    std::cout << "reshape() called..." << std::endl;
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluOrtho2D(0.0, width, 0.0, height);
    windowWidth = width;
    windowHeight = height;
}

void vertices()
{
    for (int i = 0; i < pointCount; i++) {
        glVertex2f(static_cast<float>(pointX[i]), static_cast<float>(pointY[i]));
    }
}

void display()
{
    std::cout << "display() called..." << std::endl;
    glClear(GL_COLOR_BUFFER_BIT);
    glColor3f(LINE_COLOUR[0], LINE_COLOUR[1], LINE_COLOUR[2]);
    glBegin(GL_LINE_STRIP);
    vertices();
    glEnd();
    glColor3f(DOT_COLOUR[0], DOT_COLOUR[1], DOT_COLOUR[2]);
    glPointSize(DOT_SIZE);
    glBegin(GL_POINTS);
    vertices();
    glEnd();
    glFlush();
}

void mouse(unsigned int button, bool down, int x, int y)
{
    if (button == Button1 && down && pointCount < MAX_POINTS) {
        pointX[pointCount] = x;
        pointY[pointCount] = windowHeight - y;
        pointCount++;
        std::cout << x << " " << y << " -> " << x << " " << windowHeight - y << std::endl;
    } else if (button == Button3 && down) {
        pointCount = 0;
    }
}

} // namespace

int main()
{
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        std::cerr << "floor: cannot open display" << std::endl;
        return 1;
    }
    int attributes[] = {GLX_RGBA, None}; // single-buffered RGB, as GLUT_SINGLE | GLUT_RGB
    XVisualInfo* visual = glXChooseVisual(dpy, DefaultScreen(dpy), attributes);
    Window root = DefaultRootWindow(dpy);
    XSetWindowAttributes wa{};
    wa.colormap = XCreateColormap(dpy, root, visual->visual, AllocNone);
    wa.event_mask =
        ExposureMask | StructureNotifyMask | ButtonPressMask | ButtonReleaseMask | KeyPressMask;
    Window w =
        XCreateWindow(dpy, root, WINDOW_X, WINDOW_Y, WINDOW_WIDTH, WINDOW_HEIGHT, 0, visual->depth,
                      InputOutput, visual->visual, CWColormap | CWEventMask, &wa);
    XStoreName(dpy, w, WINDOW_TITLE);
    GLXContext context = glXCreateContext(dpy, visual, nullptr, True);
    glXMakeCurrent(dpy, w, context);
    XMapWindow(dpy, w);

    // The first pass reports the size before the first picture, as the toolkit does.
    int width = WINDOW_WIDTH, height = WINDOW_HEIGHT;
    reshape(width, height);
    bool redraw = true;
    for (;;) {
        if (redraw) {
            display();
            redraw = false;
        }
        do {
            XEvent e;
            XNextEvent(dpy, &e);
            switch (e.type) {
            case ConfigureNotify:
                if (e.xconfigure.width != width || e.xconfigure.height != height) {
                    width = e.xconfigure.width;
                    height = e.xconfigure.height;
                    reshape(width, height);
                    redraw = true;
                }
                break;
            case Expose:
                redraw = redraw || e.xexpose.count == 0;
                break;
            case ButtonPress:
            case ButtonRelease:
                mouse(e.xbutton.button, e.type == ButtonPress, e.xbutton.x, e.xbutton.y);
                redraw = true;
                break;
            case KeyPress: {
                char text[8];
                KeySym sym;
                if (XLookupString(&e.xkey, text, sizeof text, &sym, nullptr) > 0 && text[0] == 27) {
                    std::cout << "escape pressed" << std::endl;
                    std::exit(0);
                }
                break;
            }
            default:
                break;
            }
        } while (XPending(dpy));
    }
}
