#pragma once
// Replacing the installed program file in one step.
#include <cstdint>
#include <filesystem>
#include <span>

#include "shell/result.hpp"

namespace shell::detail {

// The running executable (the target of /proc/self/exe).
Result<std::filesystem::path> running_executable();

// A new file beside the program it is to replace, so that the final rename stays on one file
// system. Removed when dropped, unless it has been installed.
class PackageFile {
  public:
    static Result<PackageFile> create_beside(const std::filesystem::path& target);
    PackageFile(PackageFile&& other) noexcept;
    PackageFile& operator=(PackageFile&& other) noexcept;
    PackageFile(const PackageFile&) = delete;
    PackageFile& operator=(const PackageFile&) = delete;
    ~PackageFile();

    Status write(std::span<const std::uint8_t> bytes);
    int fd() const { return fd_; }
    const std::filesystem::path& path() const { return path_; }

  private:
    PackageFile(int fd, std::filesystem::path path) : fd_(fd), path_(std::move(path)) {}
    void discard();
    friend Status install_package_file(const std::filesystem::path& target, PackageFile file);

    int fd_ = -1;
    std::filesystem::path path_;
};

// Renames the finished file over `target`: readers see the old program or the new one, never a
// mix. Installations of one target wait for each other, across processes too. On failure the
// file is removed.
Status install_package_file(const std::filesystem::path& target, PackageFile file);

// The same for bytes in memory.
Status install_file_atomically(const std::filesystem::path& target,
                               std::span<const std::uint8_t> bytes);

}  // namespace shell::detail
