/*
 * Turns the raw command line of this process into the links it was launched with.
 * read_process_arguments splits /proc/self/cmdline at its NUL bytes, and links_from_arguments
 * drops the program name, options and empty arguments.
 */
#include "launch_args.hpp"

#include <fstream>
#include <iterator>

namespace shell::gtk {

std::vector<std::string> links_from_arguments(const std::vector<std::string>& argv) {
    std::vector<std::string> links;
    bool options_ended = false;
    for (std::size_t i = 1; i < argv.size(); ++i) {
        const std::string& arg = argv[i];
        if (!options_ended && arg == "--") {
            options_ended = true;
            continue;
        }
        // Before "--", an argument starting with '-' is an option; after it, "-x" is kept as a
        // link.
        if (!options_ended && !arg.empty() && arg.front() == '-') continue;
        if (arg.empty()) continue;
        links.push_back(arg);
    }
    return links;
}

std::vector<std::string> read_process_arguments() {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    const std::string raw{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<std::string> args;
    std::string::size_type start = 0;
    while (start < raw.size()) {
        // A trailing NUL ends the loop without an empty last entry, and a missing one still keeps
        // the last piece.
        auto end = raw.find('\0', start);
        if (end == std::string::npos) end = raw.size();
        args.push_back(raw.substr(start, end - start));
        start = end + 1;
    }
    return args;
}

}  // namespace shell::gtk
