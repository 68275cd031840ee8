// One console line: the only way the engine and the app report problems.
// Lines go to stdout and to an optional sink (the headless runner's console log).
#pragma once
#include <functional>
#include <string>
#include <string_view>

namespace engine {

// Prints one line on the console (a newline is added).
void log(std::string_view line);

// Text from outside (addresses, file names) made safe for one console line: control bytes
// become \xNN.
std::string printable(std::string_view s);

// Extra receiver for every console line, e.g. a file in the headless output folder.
// Pass an empty function to remove it.
void setLogSink(std::function<void(std::string_view)> sink);

}  // namespace engine
