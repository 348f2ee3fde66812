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

  private:
    int fd_;
};

std::filesystem::path folder_of(const std::filesystem::path& target) {
    return target.parent_path().empty() ? std::filesystem::path(".") : target.parent_path();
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

Result<PackageFile> PackageFile::create_beside(const std::filesystem::path& target) {
    const std::string name = target.filename().string();
    if (name.empty()) return make_error("cannot install the update: no file name");
    std::string path = (folder_of(target) / ("." + name + ".new-XXXXXX")).string();
    const int fd = ::mkostemp(path.data(), O_CLOEXEC);
    if (fd < 0) return system_error("create a file beside the program");
    return PackageFile(fd, std::move(path));
}

PackageFile::PackageFile(PackageFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::exchange(other.path_, {})) {}

PackageFile& PackageFile::operator=(PackageFile&& other) noexcept {
    if (this != &other) {
        discard();
        fd_ = std::exchange(other.fd_, -1);
        path_ = std::exchange(other.path_, {});
    }
    return *this;
}

PackageFile::~PackageFile() {
    discard();
}

void PackageFile::discard() {
    if (fd_ >= 0) ::close(fd_);
    if (!path_.empty()) ::unlink(path_.c_str());
    fd_ = -1;
    path_.clear();
}

Status PackageFile::write(std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return system_error("write the new program");
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
    return {};
}

Status install_package_file(const std::filesystem::path& target, PackageFile file) {
    const auto directory = folder_of(target);
    const std::string name = target.filename().string();
    if (name.empty()) return make_error("cannot install the update: no file name");

    std::lock_guard process_lock(install_mutex);
    const std::string lock_path = (directory / ("." + name + ".install-lock")).string();
    Fd lock(::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (lock.get() < 0) return system_error("open the install lock");
    while (::flock(lock.get(), LOCK_EX) != 0) {
        if (errno != EINTR) return system_error("take the install lock");
    }

    if (::fsync(file.fd_) != 0) return system_error("flush the new program");
    if (::fchmod(file.fd_, 0755) != 0) return system_error("make the new program executable");
    const int fd = std::exchange(file.fd_, -1);
    if (::close(fd) != 0) return system_error("close the new program");
    if (::rename(file.path_.c_str(), target.c_str()) != 0) {
        return system_error("replace the program");
    }
    file.path_.clear();  // it is the program now
    // The rename itself survives a crash only once the directory is on disk.
    Fd dir(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0 || ::fsync(dir.get()) != 0) return system_error("flush the program folder");
    return {};
}

Status install_file_atomically(const std::filesystem::path& target,
                               std::span<const std::uint8_t> bytes) {
    auto file = PackageFile::create_beside(target);
    if (!file) return file.error();
    if (auto written = file->write(bytes); !written) return written;
    return install_package_file(target, std::move(file.value()));
}

}  // namespace shell::detail
