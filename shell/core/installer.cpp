#include "installer.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

namespace shell::detail {

namespace {

// flock() does not exclude threads that open the lock file separately, hence the mutex as well.
std::mutex install_mutex;

Error system_error(std::string_view what) {
    return make_error("cannot install the update: " + std::string(what) + ": " +
                      std::strerror(errno));
}

class Fd {
  public:
    explicit Fd(int fd) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

  private:
    int fd_;
};

bool write_all(int fd, std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
    return true;
}

Status write_temp_file(const std::string& temp_template, std::string& temp_path,
                       std::span<const std::uint8_t> bytes) {
    std::string name = temp_template;
    Fd fd(::mkostemp(name.data(), O_CLOEXEC));
    if (fd.get() < 0) return system_error("create a file beside the program");
    temp_path = name;
    if (!write_all(fd.get(), bytes)) return system_error("write the new program");
    if (::fsync(fd.get()) != 0) return system_error("flush the new program");
    if (::fchmod(fd.get(), 0755) != 0) return system_error("make the new program executable");
    if (::close(fd.release()) != 0) return system_error("close the new program");
    return {};
}

}  // namespace

Result<std::filesystem::path> running_executable() {
    std::error_code error;
    std::string path = std::filesystem::read_symlink("/proc/self/exe", error).string();
    if (error) return make_error("cannot find the running program: " + error.message());
    // A program that was replaced while running is reported under its old name plus this.
    constexpr std::string_view kDeleted = " (deleted)";
    if (path.ends_with(kDeleted)) path.resize(path.size() - kDeleted.size());
    return std::filesystem::path(path);
}

Status install_file_atomically(const std::filesystem::path& target,
                               std::span<const std::uint8_t> bytes) {
    const auto directory =
        target.parent_path().empty() ? std::filesystem::path(".") : target.parent_path();
    const std::string name = target.filename().string();
    if (name.empty()) return make_error("cannot install the update: no file name");

    std::lock_guard process_lock(install_mutex);
    const std::string lock_path = (directory / ("." + name + ".install-lock")).string();
    Fd lock(::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (lock.get() < 0) return system_error("open the install lock");
    while (::flock(lock.get(), LOCK_EX) != 0) {
        if (errno != EINTR) return system_error("take the install lock");
    }

    std::string temp_path;
    const std::string temp_template = (directory / ("." + name + ".new-XXXXXX")).string();
    auto written = write_temp_file(temp_template, temp_path, bytes);
    if (written && ::rename(temp_path.c_str(), target.c_str()) != 0) {
        written = system_error("replace the program");
    }
    if (!written) {
        if (!temp_path.empty()) ::unlink(temp_path.c_str());
        return written;
    }
    // The rename itself survives a crash only once the directory is on disk.
    Fd dir(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0 || ::fsync(dir.get()) != 0) return system_error("flush the program folder");
    return {};
}

}  // namespace shell::detail
