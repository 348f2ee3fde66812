#pragma once
// Replacing the installed program file in one step.
#include <cstdint>
#include <filesystem>
#include <span>

#include "shell/result.hpp"

namespace shell::detail {

// The running executable (the target of /proc/self/exe).
Result<std::filesystem::path> running_executable();

// Writes `bytes` beside `target` and renames them over it: readers see the old file or the new
// one, never a mix. Installations of one target wait for each other, across processes too.
Status install_file_atomically(const std::filesystem::path& target,
                               std::span<const std::uint8_t> bytes);

}  // namespace shell::detail
