#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace vyr::cli {

// Runs one command of vyr-cli (arguments without the program name, UTF-8). Writes one JSON
// document to `out`, or one line of error to `err`. Returns the exit status: 0, or 2 for a bad
// file or bad arguments.
int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace vyr::cli
