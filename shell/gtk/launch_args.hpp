#pragma once
// The program's own command line, read from the process since the program never passes argv.
#include <string>
#include <vector>

namespace shell::gtk {

// Every argument after the program name that is not an option; after "--" every argument.
std::vector<std::string> links_from_arguments(const std::vector<std::string>& argv);

// The command line of this process (/proc/self/cmdline); empty when it cannot be read.
std::vector<std::string> read_process_arguments();

}  // namespace shell::gtk
