// SPDX-License-Identifier: MIT
// Copies of this checkout for the tests that run the learner's tools in them, each starting
// from one build of tools/run's and tools/exercise's made before.
#pragma once

#include <string>

// A copy of the checkout at `copy`, its builds (build/run, build/exercise) those of the seed
// copy at `seed`, brought up to date with the checkout first. A build names its sources by
// their full paths, so the copy is mounted over the seed in a mount namespace of this test
// process's own, and the path to use is the seed's: there the builds find the copy's files and
// make again only what the test changes. Where no such namespace can be made (not root), the
// copy is `copy` itself, the checkout's files mirrored into it, with builds of its own. One
// per test process.
std::string seededCopy(const std::string& checkout, const std::string& seed,
                       const std::string& copy);
