// Shared set-up of the fuzz targets: the real assets as the resource folder, a fresh
// temporary folder as documents, and a console that stays quiet but insists that every
// message is one line (a reader that echoes raw input would break the console).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace fuzz {

// Once per process; returns the documents folder.
const std::string& setUp();
// Removes every file of the documents folder, so that what one input left behind (a damaged
// copy kept aside) cannot change how the next one runs.
void clearDocuments();
// Writes the bytes to a file in the documents folder and returns its full path.
std::string writeDocument(std::string_view name, std::string_view bytes);
// Stops the run with a message (libFuzzer keeps the input).
[[noreturn]] void fail(const std::string& why);

}  // namespace fuzz
