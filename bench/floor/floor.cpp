// The floor: the same job as glut-events written directly on Xlib and GLX, with no toolkit.
// Same window, title, visual, drawing and event-loop shape (drain every pending event, then
// redraw once if asked), and the same lines for reshapes, redraws, clicks and Escape, so that
// benchmarks show what the toolkit adds. Special keys, which the benchmark never presses,
// write nothing.
#include <GL/glu.h>
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <cstdlib>
#include <iostream>

namespace {

constexpr int MAX_POINTS = 5;
int windowWidth = 300;
int windowHeight = 300;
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
    glColor3f(0.0f, 1.0f, 0.0f);
    glBegin(GL_LINE_STRIP);
    vertices();
    glEnd();
    glColor3f(1.0f, 0.0f, 0.0f);
    glPointSize(5.0f);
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
    Window w = XCreateWindow(dpy, root, 100, 100, 300, 300, 0, visual->depth, InputOutput,
                             visual->visual, CWColormap | CWEventMask, &wa);
    XStoreName(dpy, w, "GLUT mouse and keyboard events!");
    GLXContext context = glXCreateContext(dpy, visual, nullptr, True);
    glXMakeCurrent(dpy, w, context);
    XMapWindow(dpy, w);

    // The first pass reports the size before the first picture, as the toolkit does.
    int width = 300, height = 300;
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
