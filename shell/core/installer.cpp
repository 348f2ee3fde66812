#include "installer.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <random>
#include <set>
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

std::string package_prefix(const std::string& program_name) {
    return "." + program_name + ".new-";
}

// The named package files of this process that are not installed yet. Never destroyed: the
// process's end may still read it.
std::mutex& named_files_mutex() {
    static auto* mutex = new std::mutex;
    return *mutex;
}
std::set<std::string>& named_files() {
    static auto* files = new std::set<std::string>;
    return *files;
}

void forget_named(const std::string& path) {
    std::lock_guard lock(named_files_mutex());
    named_files().erase(path);
}

// Held while the file is written and installed: the sweep of another download, in this process
// or another, keeps a locked file. Waits for such a sweep, which holds the lock only while it
// removes the file.
void lock_while_in_use(int fd) {
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
}

bool still_linked(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 && st.st_nlink > 0;
}

// Remembered as it is made, so that the process's end cannot come between the two.
int make_remembered(std::string& path) {
    std::lock_guard lock(named_files_mutex());
    const int fd = ::mkostemp(path.data(), O_CLOEXEC);
    if (fd >= 0) named_files().insert(path);
    return fd;
}

std::string random_suffix() {
    static constexpr std::string_view kLetters =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device device;
    std::uniform_int_distribution<std::size_t> pick(0, kLetters.size() - 1);
    std::string out;
    for (int i = 0; i < 6; ++i) out += kLetters[pick(device)];
    return out;
}

// Links an unnamed file into the folder under a fresh hidden name, from which it is renamed
// over the program.
Result<std::string> link_unnamed(int fd, const std::filesystem::path& directory,
                                 const std::string& program_name) {
    const std::string by_fd = "/proc/self/fd/" + std::to_string(fd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string path =
            (directory / (package_prefix(program_name) + random_suffix())).string();
        int linked = ::linkat(AT_FDCWD, by_fd.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW);
        // Without /proc; this form needs a privilege that not every process has.
        if (linked != 0 && errno == ENOENT) {
            linked = ::linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH);
        }
        if (linked == 0) return path;
        if (errno != EEXIST) return system_error("name the new program");
    }
    errno = EEXIST;
    return system_error("name the new program");
}

}  // namespace

void remove_stale_package_files(const std::filesystem::path& target) {
    const std::string prefix = package_prefix(target.filename().string());
    Fd dir(::open(folder_of(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0) return;
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder_of(target), error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (!name.starts_with(prefix)) continue;
        Fd file(::openat(dir.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat st {};
        if (file.get() < 0 || ::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        if (::flock(file.get(), LOCK_EX | LOCK_NB) != 0) continue;  // a download under way
        ::unlinkat(dir.get(), name.c_str(), 0);
    }
}

void drop_unfinished_package_files() {
    std::lock_guard lock(named_files_mutex());
    for (const auto& path : named_files()) ::unlink(path.c_str());
    named_files().clear();
}

Result<std::filesystem::path> running_executable() {
    std::error_code error;
    std::string path = std::filesystem::read_symlink("/proc/self/exe", error).string();
    if (error) return make_error("cannot find the running program: " + error.message());
    // A program that was replaced while running is reported under its old name plus this.
    constexpr std::string_view kDeleted = " (deleted)";
    if (path.ends_with(kDeleted)) path.resize(path.size() - kDeleted.size());
    return std::filesystem::path(path);
}

Result<PackageFile> PackageFile::create_beside(const std::filesystem::path& target,
                                               PackageNaming naming) {
    const std::string name = target.filename().string();
    if (name.empty()) return make_error("cannot install the update: no file name");
    remove_stale_package_files(target);
    if (naming == PackageNaming::Unnamed) {
        const int fd = ::open(folder_of(target).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (fd >= 0) {
            lock_while_in_use(fd);
            return PackageFile(fd, {});
        }
        // Only a file system (or kernel) without unnamed files falls back to a name.
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
            return system_error("create a file beside the program");
        }
    }
    const std::string pattern = (folder_of(target) / (package_prefix(name) + "XXXXXX")).string();
    // Another download's sweep may remove the file between its creation and its lock.
    for (int attempt = 0; attempt < 10; ++attempt) {
        std::string path = pattern;
        const int fd = make_remembered(path);
        if (fd < 0) return system_error("create a file beside the program");
        lock_while_in_use(fd);
        if (still_linked(fd)) return PackageFile(fd, std::move(path));
        // Not unlinked by name: the name may be another file's by now.
        forget_named(path);
        ::close(fd);
    }
    return make_error(
        "cannot install the update: create a file beside the program: it was removed each time");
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
    // Unlinked before it is closed, so that no other download's sweep sees it unlocked.
    if (!path_.empty()) {
        ::unlink(path_.c_str());
        forget_named(path_.string());
    }
    if (fd_ >= 0) ::close(fd_);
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
    // Not through a link that someone planted there, and without waiting on a FIFO.
    Fd lock(
        ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
    if (lock.get() < 0) return system_error("open the install lock");
    struct stat lock_stat {};
    if (::fstat(lock.get(), &lock_stat) != 0) return system_error("open the install lock");
    if (!S_ISREG(lock_stat.st_mode)) {
        return make_error("cannot install the update: the install lock is not a regular file");
    }
    while (::flock(lock.get(), LOCK_EX) != 0) {
        if (errno != EINTR) return system_error("take the install lock");
    }

    if (::fsync(file.fd_) != 0) return system_error("flush the new program");
    if (::fchmod(file.fd_, 0755) != 0) return system_error("make the new program executable");
    if (file.path_.empty()) {
        // Named and remembered in one step, so that the process's end cannot come between.
        std::lock_guard named_lock(named_files_mutex());
        auto linked = link_unnamed(file.fd_, directory, name);
        if (!linked) return linked.error();
        file.path_ = linked.value();
        named_files().insert(linked.value());
    }
    // The file stays open, and so locked, until it has replaced the program.
    if (::rename(file.path_.c_str(), target.c_str()) != 0) {
        return system_error("replace the program");
    }
    forget_named(file.path_.string());
    file.path_.clear();  // it is the program now
    const int fd = std::exchange(file.fd_, -1);
    if (::close(fd) != 0) return system_error("close the new program");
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
