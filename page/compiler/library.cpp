// SPDX-License-Identifier: MIT
// What a program compiled in the page may use beyond what src/ uses now: never run, it is
// compiled only for the symbols it needs, which the host then exports (with those of src/).
// A learner's program that needs another is told so, by name, before it starts.
#include <GL/glut.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

extern "C" void glut_events_library(int n, char** text, float x)
{
    glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGBA | GLUT_DEPTH);
    glutSwapBuffers();
    glutIdleFunc(nullptr);
    glutTimerFunc(n, nullptr, n);
    glutMotionFunc(nullptr);
    glutPassiveMotionFunc(nullptr);
    glutKeyboardUpFunc(nullptr);
    glutSpecialUpFunc(nullptr);
    glutReshapeWindow(n, n);
    glutPositionWindow(n, n);
    glutFullScreen();
    glutGetModifiers();
    glutGet(GLUT_ELAPSED_TIME);
    glutSetCursor(GLUT_CURSOR_CROSSHAIR);
    glutDestroyWindow(n);
    glClearColor(x, x, x, x);
    glColor3ub(1, 2, 3);
    glColor4f(x, x, x, x);
    glVertex2i(n, n);
    glVertex3f(x, x, x);
    glLineWidth(x);
    glOrtho(x, x, x, x, x, x);
    glPushMatrix();
    glTranslatef(x, x, x);
    glRotatef(x, x, x, x);
    glScalef(x, x, x);
    glPopMatrix();
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_BLEND);
    glShadeModel(GL_SMOOTH);
    glFinish();
    std::printf("%d %s %f\n", n, text[0], static_cast<double>(x));
    std::puts(text[0]);
    std::putchar(n);
    std::fprintf(stderr, "%d\n", n);
    char line[32];
    std::snprintf(line, sizeof line, "%d", std::atoi(text[0]) + std::rand());
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    std::cout << std::sqrt(x) << std::sin(x) << std::cos(x) << std::atan2(x, x) << std::hypot(x, x)
              << std::fabs(x) << std::floor(x) << std::pow(x, x) << std::abs(n) << x << 1.5
              << static_cast<long>(n) << 'c' << std::strlen(line) << std::strcmp(line, text[0])
              << std::flush;
    std::cerr << n << std::endl;
    std::vector<int> numbers(static_cast<size_t>(n), n);
    numbers.push_back(n);
    std::sort(numbers.begin(), numbers.end());
    std::string words = std::to_string(n) + text[0];
    std::ostringstream out;
    out << words << numbers.size();
    std::cout << out.str() << '\n';
    // Freed with its size and without: newer compilers free the first way, older the second.
    void* block = ::operator new(static_cast<size_t>(n));
    ::operator delete(block, static_cast<size_t>(n));
    ::operator delete(::operator new(1));
    // A throw, which the host runs as emscripten does without exceptions: it stops the program.
    if (n < 0) {
        throw n;
    }
    std::exit(std::abs(n));
}
