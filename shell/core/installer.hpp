#pragma once
// Replacing the installed program file in one step.
#include <cstdint>
#include <filesystem>
#include <span>

#include "shell/result.hpp"

namespace shell::detail {

// The running executable (the target of /proc/self/exe).
Result<std::filesystem::path> running_executable();

// Unnamed: the file has no name until it is installed, so nothing of it outlives the process.
// Named: a hidden name beside the program; the fallback where the file system cannot do without
// one.
enum class PackageNaming { Unnamed, Named };

// A new file beside the program it is to replace, so that the final rename stays on one file
// system. Removed when dropped, unless it has been installed.
class PackageFile {
  public:
    // Unnamed where the file system allows it. Removes what interrupted downloads left beside the
    // target first.
    static Result<PackageFile> create_beside(const std::filesystem::path& target,
                                             PackageNaming naming = PackageNaming::Unnamed);
    PackageFile(PackageFile&& other) noexcept;
    PackageFile& operator=(PackageFile&& other) noexcept;
    PackageFile(const PackageFile&) = delete;
    PackageFile& operator=(const PackageFile&) = delete;
    ~PackageFile();

    Status write(std::span<const std::uint8_t> bytes);
    int fd() const { return fd_; }
    // Empty while the file has no name.
    const std::filesystem::path& path() const { return path_; }

  private:
    PackageFile(int fd, std::filesystem::path path) : fd_(fd), path_(std::move(path)) {}
    void discard();
    friend Status install_package_file(const std::filesystem::path& target, PackageFile file);

    int fd_ = -1;
    std::filesystem::path path_;
};

// Removes the package files that interrupted downloads left beside `target`. A file that a
// download under way still holds (in any process) is kept.
void remove_stale_package_files(const std::filesystem::path& target);

// Removes the named package files of this process's unfinished downloads: for the process's end,
// which would leave them behind.
void drop_unfinished_package_files();

// Renames the finished file over `target`: readers see the old program or the new one, never a
// mix. Installations of one target wait for each other, across processes too. On failure the
// file is removed.
Status install_package_file(const std::filesystem::path& target, PackageFile file);

// The same for bytes in memory.
Status install_file_atomically(const std::filesystem::path& target,
                               std::span<const std::uint8_t> bytes);

}  // namespace shell::detail
