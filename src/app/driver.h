#pragma once

#include <cstdio>
#include <span>
#include <string_view>

#include "app/run_request.h"

namespace polymill {

// Runs the request once: the scene opened, walked and its files (or its GLB)
// written as the request asks, by the program's one run sequence. A
// handed-over scene goes with the run. Throws nothing but std::bad_alloc, for
// memory outside the run's budget that cannot be had.
RunOutcome runRequest(RunRequest& request);

// What a run prints when an output would overwrite its scene.
inline constexpr std::string_view kOutputIsInput = "Output file is the same as the input file\n";

// Runs the command line as the program does, `arguments` being the words
// after the program's name; the trace and every message go to `console`.
// Gives the exit status, 0 or -1.
int runCommand(std::span<const char* const> arguments, std::FILE* console);

}  // namespace polymill
