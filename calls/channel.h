// SPDX-License-Identifier: MIT
// The calls layer's channel to the tool that plays a script: with GLUT_EVENTS_CALLS_MARK set,
// glut-events-calls writes what the toolkit does as lines of its own on standard output, each
// starting with that mark, which the tool makes afresh for each run and the program's own code
// never writes. One stream with the program's lines keeps their order exact. Shared by
// calls.cpp (C++17) and the tool's reader.
#pragma once

namespace calls {

// The environment variable that holds the mark; unset or empty, the calls are plain lines.
inline constexpr const char* MARK_VARIABLE = "GLUT_EVENTS_CALLS_MARK";

// What follows the mark: one of these words, then, for some, a space and more.
// Written once, before main: the program has the calls layer.
inline constexpr const char* HELLO = "hello";
// "call NAME(ARGS)": the toolkit calls the program's own callback, whose lines follow.
inline constexpr const char* CALL = "call";
// "seen NAME(ARGS)": an event that reached the toolkit for a callback the program has not
// registered, which the calls layer takes in its stead.
inline constexpr const char* SEEN = "seen";
// A pass of the toolkit's loop has ended (its redraw included) after callbacks ran in it;
// everything they wrote came before.
inline constexpr const char* PASS = "pass";
// "registered NAME" or "unregistered NAME": the program set or cleared a callback.
inline constexpr const char* REGISTERED = "registered";
inline constexpr const char* UNREGISTERED = "unregistered";

} // namespace calls
