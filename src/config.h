// SPDX-License-Identifier: MIT
// The program's settings: this is the place to change them. The code around the program (the
// tests, the benchmark's floor, the web page) reads them from here too.
#pragma once

// The window as it opens: its size in pixels, where its top-left corner goes on the screen,
// and its title.
constexpr int WINDOW_WIDTH = 300;
constexpr int WINDOW_HEIGHT = 300;
constexpr int WINDOW_X = 100;
constexpr int WINDOW_Y = 100;
constexpr char WINDOW_TITLE[] = "GLUT mouse and keyboard events!";

// How many points left clicks record; further clicks are ignored until a right click.
constexpr int MAX_POINTS = 5;

// Red, green and blue, each from 0 to 1: the line through the points and the dot on each.
// The background is OpenGL's initial clear colour, black, which the program never sets.
constexpr float LINE_COLOUR[3] = {0.0f, 1.0f, 0.0f};
constexpr float DOT_COLOUR[3] = {1.0f, 0.0f, 0.0f};
// How many pixels across a dot is. The line keeps OpenGL's initial width of one pixel.
constexpr float DOT_SIZE = 5.0f;
