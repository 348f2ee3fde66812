// Installing a new program file over the old one.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "after_call.hpp"
#include "installer.hpp"
#include "updater_test_support.hpp"

namespace shell {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Each test gets its own folder, named by process id and test name, so concurrent test processes
// do not share files. The target starts as 1000 'o' bytes, which later tests use to tell the old
// content from any package.
class InstallerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("kestro-install-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Removing first clears whatever an earlier run with the same pid and test name left
        // behind.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        target_ = dir_ / "kestro";
        write(target_, std::string(1000, 'o'));
    }
    void TearDown() override { fs::remove_all(dir_); }

    static void write(const fs::path& p, const std::string& text) {
        std::ofstream(p, std::ios::binary) << text;
    }
    static std::string read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // The span views the string's bytes without copying, so the string must outlive it.
    static std::span<const std::uint8_t> bytes(const std::string& s) {
        return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
    }
    // Names are sorted so comparisons do not depend on directory order, and dot-files are listed
    // too.
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }
    // Keeps only names starting with ".kestro.new-", the prefix that named package files carry.
    std::vector<std::string> package_files() const {
        auto names = entries();
        std::erase_if(names, [](const std::string& n) { return !n.starts_with(".kestro.new-"); });
        return names;
    }

    fs::path dir_;
    fs::path target_;
};

// After installing, the directory holds the target and an install lock named after it, which stays
// behind. No temporary file is left.
TEST_F(InstallerTest, ReplacesTheWholeFileAsAnExecutableAndLeavesNoTemporaryFile) {
    const std::string package = "#!/bin/sh\necho new\n";
    ASSERT_TRUE(detail::install_file_atomically(target_, bytes(package)));
    EXPECT_EQ(read(target_), package);
    struct stat st {};
    ASSERT_EQ(::stat(target_.c_str(), &st), 0);
    // Masking with 0777 drops the file-type bits, so only the permission bits are compared.
    EXPECT_EQ(st.st_mode & 0777, 0755u);
    EXPECT_EQ(entries(), (std::vector<std::string>{".kestro.install-lock", "kestro"}));
}

// A missing parent folder is not created. A folder in the target's place stays a folder, and only
// its ".busy.install-lock" appears beside it.
TEST_F(InstallerTest, AFailedInstallationLeavesNothingBehind) {
    const fs::path missing = dir_ / "no-such-dir" / "kestro";
    EXPECT_FALSE(detail::install_file_atomically(missing, bytes("x")));
    EXPECT_FALSE(fs::exists(missing.parent_path()));
    // A folder in the target's place cannot be replaced by a file.
    fs::create_directories(dir_ / "busy");
    EXPECT_FALSE(detail::install_file_atomically(dir_ / "busy", bytes("x")));
    EXPECT_TRUE(fs::is_directory(dir_ / "busy"));
    EXPECT_EQ(entries(), (std::vector<std::string>{".busy.install-lock", "busy", "kestro"}))
        << "a temporary file was left";
}

// Probes O_TMPFILE support by opening an unnamed file in the folder and closing it again. Any
// failure counts as unsupported.
bool unnamed_files_supported(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR, 0600);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

// While open, an unnamed package file has an empty path and no directory entry, yet it is one open
// file in the folder. Closing it leaves nothing behind.
TEST_F(InstallerTest, APackageFileHasNoNameUntilItIsInstalled) {
    if (!unnamed_files_supported(dir_)) {
        GTEST_SKIP() << "the temporary folder's file system has no unnamed files (O_TMPFILE)";
    }
    {
        auto file = detail::PackageFile::create_beside(target_);
        ASSERT_TRUE(file) << file.error().message;
        ASSERT_TRUE(file->write(bytes(std::string(100000, 'p'))));
        EXPECT_TRUE(file->path().empty());
        EXPECT_EQ(entries(), std::vector<std::string>{"kestro"});
        EXPECT_EQ(testing::open_files_in(dir_).size(), 1u) << "written beside the program";
    }
    EXPECT_TRUE(testing::open_files_in(dir_).empty());
    EXPECT_EQ(entries(), std::vector<std::string>{"kestro"});
}

// Runs for both namings. Dropping a package file without installing it removes it. Installing one
// replaces the target with mode 0755 and leaves no open file.
TEST_F(InstallerTest, APackageFileIsGoneWhenDroppedAndWholeWhenInstalled) {
    const std::string package = "#!/bin/sh\necho new\n";
    for (auto naming : {detail::PackageNaming::Unnamed, detail::PackageNaming::Named}) {
        SCOPED_TRACE(naming == detail::PackageNaming::Named ? "named" : "unnamed");
        // Resets the target each round, so each install is seen to replace "old".
        write(target_, "old");
        {
            auto dropped = detail::PackageFile::create_beside(target_, naming);
            ASSERT_TRUE(dropped) << dropped.error().message;
            ASSERT_TRUE(dropped->write(bytes("dropped")));
            if (naming == detail::PackageNaming::Named) {
                EXPECT_TRUE(dropped->path().filename().string().starts_with(".kestro.new-"));
                EXPECT_TRUE(fs::exists(dropped->path()));
            }
        }
        EXPECT_EQ(entries(), std::vector<std::string>{"kestro"});

        auto file = detail::PackageFile::create_beside(target_, naming);
        ASSERT_TRUE(file) << file.error().message;
        ASSERT_TRUE(file->write(bytes(package)));
        ASSERT_TRUE(detail::install_package_file(target_, std::move(file.value())));
        EXPECT_EQ(read(target_), package);
        EXPECT_EQ(fs::status(target_).permissions() & fs::perms::all, fs::perms(0755));
        EXPECT_EQ(entries(), (std::vector<std::string>{".kestro.install-lock", "kestro"}));
        EXPECT_TRUE(testing::open_files_in(dir_).empty());
        // Removing the lock gives the next round the same starting entries.
        fs::remove(dir_ / ".kestro.install-lock");
    }
}

// Creating a package file sweeps stale regular files with the ".kestro.new-" prefix, including one
// with an empty suffix. Kept are files still flock-locked, whether by another open file or by this
// process's earlier package file, other prefixes, a name without the leading dot, a folder and a
// symlink.
TEST_F(InstallerTest, ANewPackageFileSweepsWhatInterruptedDownloadsLeft) {
    write(dir_ / ".kestro.new-abc123", std::string(4096, 'x'));
    write(dir_ / ".kestro.new-", "x");
    // Downloads under way hold their files locked: another process's, and one of this process.
    write(dir_ / ".kestro.new-live01", "partial");
    const int live = ::open((dir_ / ".kestro.new-live01").c_str(), O_RDWR);
    ASSERT_GE(live, 0);
    // A flock taken through a separate open file conflicts as another process's lock would.
    ASSERT_EQ(::flock(live, LOCK_EX), 0);
    auto earlier = detail::PackageFile::create_beside(target_, detail::PackageNaming::Named);
    ASSERT_TRUE(earlier);
    // Not package files, or not ours to remove.
    write(dir_ / ".other.new-abc123", "x");
    write(dir_ / "kestro.new-abc123", "x");
    fs::create_directory(dir_ / ".kestro.new-folder");
    write(dir_ / "outside", "keep");
    fs::create_symlink(dir_ / "outside", dir_ / ".kestro.new-link");

    for (auto naming : {detail::PackageNaming::Unnamed, detail::PackageNaming::Named}) {
        auto file = detail::PackageFile::create_beside(target_, naming);
        ASSERT_TRUE(file) << file.error().message;
    }
    EXPECT_TRUE(fs::exists(earlier->path()));
    auto expected = std::vector<std::string>{".kestro.new-folder",
                                             ".kestro.new-link",
                                             ".kestro.new-live01",
                                             ".other.new-abc123",
                                             "kestro",
                                             "kestro.new-abc123",
                                             "outside",
                                             earlier->path().filename().string()};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(entries(), expected);
    // The symlink's target keeps its content, so the sweep did not write through the link.
    EXPECT_EQ(read(dir_ / "outside"), "keep");
    ::close(live);
}

// Only package files still open and not installed are dropped. The installed target keeps "new".
TEST_F(InstallerTest, TheProcessEndDropsUnfinishedNamedPackageFiles) {
    auto unfinished = detail::PackageFile::create_beside(target_, detail::PackageNaming::Named);
    ASSERT_TRUE(unfinished);
    ASSERT_TRUE(unfinished->write(bytes("partial")));
    auto done = detail::PackageFile::create_beside(target_, detail::PackageNaming::Named);
    ASSERT_TRUE(done);
    ASSERT_TRUE(done->write(bytes("new")));
    ASSERT_TRUE(detail::install_package_file(target_, std::move(done.value())));
    detail::drop_unfinished_package_files();
    EXPECT_EQ(entries(), (std::vector<std::string>{".kestro.install-lock", "kestro"}));
    EXPECT_EQ(read(target_), "new");
}

// AfterCall runs its hook after the given system call. That is mkostemp for a file named when
// created, and linkat for an unnamed file named at install. The hook imitates the process end
// right then, on another thread, and records which package files remained.
TEST_F(InstallerTest, TheProcessEndRightAfterAPackageFileIsNamedRemovesIt) {
    struct Case {
        const char* name;
        testing::Call naming_call;
        detail::PackageNaming naming;
    };
    for (const Case& c : {
             Case{"named when made", testing::Call::Mkostemp, detail::PackageNaming::Named},
             Case{"named at install", testing::Call::Linkat, detail::PackageNaming::Unnamed},
         }) {
        SCOPED_TRACE(c.name);
        if (c.naming == detail::PackageNaming::Unnamed && !unnamed_files_supported(dir_)) {
            continue;
        }
        std::future<std::vector<std::string>> left_at_exit;
        {
            // The program's end, right after the name: the named package files it knows of are
            // removed, and then nothing runs any more. It does not wait for the download.
            testing::AfterCall exit_now(c.naming_call, [&] {
                // The hook may run more than once, and only the first call starts the end.
                if (left_at_exit.valid()) return;
                left_at_exit = std::async(std::launch::async, [&] {
                    detail::drop_unfinished_package_files();
                    return package_files();
                });
                // The wait is bounded at 300 ms, so the hooked download is not held until the end
                // finishes.
                left_at_exit.wait_for(300ms);
            });
            auto file = detail::PackageFile::create_beside(target_, c.naming);
            ASSERT_TRUE(file) << file.error().message;
            ASSERT_TRUE(file->write(bytes("new")));
            // Whether it still installs depends on when the end came; what it leaves does not.
            (void)detail::install_package_file(target_, std::move(file.value()));
        }
        // The future is valid only if the hooked call happened, meaning the file got a name.
        ASSERT_TRUE(left_at_exit.valid()) << "the file was never named";
        EXPECT_EQ(left_at_exit.get(), std::vector<std::string>{});
        EXPECT_EQ(package_files(), std::vector<std::string>{});
    }
}

// A sweep run after mkostemp, before the new file is locked, removes that file. create_beside then
// makes another one.
TEST_F(InstallerTest, ANamedPackageFileThatAnotherSweepRemovesBeforeItIsLockedIsMadeAgain) {
    const std::string package = "#!/bin/sh\necho new\n";
    {
        // Another download's sweep, right between the file's creation and its lock.
        int made = 0;
        testing::AfterCall sweep(testing::Call::Mkostemp, [&] {
            // Only the first creation triggers the sweep, so made ends at 2: the swept file plus
            // the retry.
            if (made++ == 0) detail::remove_stale_package_files(target_);
        });
        auto file = detail::PackageFile::create_beside(target_, detail::PackageNaming::Named);
        ASSERT_TRUE(file) << file.error().message;
        EXPECT_TRUE(fs::exists(file->path()));
        ASSERT_TRUE(file->write(bytes(package)));
        auto installed = detail::install_package_file(target_, std::move(file.value()));
        EXPECT_TRUE(installed) << installed.error().message;
        EXPECT_EQ(read(target_), package);
        EXPECT_EQ(made, 2);
    }
    {
        // Every time: it gives up.
        testing::AfterCall sweep(testing::Call::Mkostemp,
                                 [&] { detail::remove_stale_package_files(target_); });
        // When every creation is swept, create_beside gives up and fails. It leaves no package
        // file and no open file.
        EXPECT_FALSE(detail::PackageFile::create_beside(target_, detail::PackageNaming::Named));
    }
    EXPECT_EQ(package_files(), std::vector<std::string>{});
    EXPECT_TRUE(testing::open_files_in(dir_).empty());
}

// A missing lock or a regular-file lock lets installation go ahead. A symlink, whether dangling or
// to a file, a folder or a FIFO in the lock's place stops it.
TEST_F(InstallerTest, AnInstallLockThatIsNotARegularFileStopsTheInstallation) {
    const fs::path lock = dir_ / ".kestro.install-lock";
    const fs::path planted = dir_ / "planted";
    struct Case {
        const char* name;
        std::function<void()> prepare;
        bool installs;
    };
    const Case cases[] = {
        {"no lock yet", [] {}, true},
        {"a lock left from before", [&] { write(lock, ""); }, true},
        {"a link to a missing file", [&] { fs::create_symlink(planted, lock); }, false},
        {"a link to a file",
         [&] {
             write(planted, "mine");
             fs::create_symlink(planted, lock);
         },
         false},
        {"a folder", [&] { fs::create_directory(lock); }, false},
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(lock.c_str(), 0600), 0); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // remove_all is needed because the folder case leaves a directory at the lock path.
        fs::remove_all(lock);
        fs::remove(planted);
        write(target_, "old");
        c.prepare();
        // The value is recorded after prepare. The checks below then show that installation
        // neither created nor changed the planted file through the link.
        const bool had_planted = fs::exists(planted);

        EXPECT_EQ(static_cast<bool>(detail::install_file_atomically(target_, bytes("new"))),
                  c.installs);
        EXPECT_EQ(read(target_), c.installs ? "new" : "old");
        EXPECT_EQ(fs::exists(planted), had_planted);
        if (had_planted) {
            EXPECT_EQ(read(planted), "mine");
        }
        EXPECT_EQ(package_files(), std::vector<std::string>{});
    }
}

// A lock held through a separate open file makes the install wait. After 300 ms the target is
// still the original 1000 'o' bytes, and the install finishes once the lock is released.
TEST_F(InstallerTest, WaitsWhileAnotherProcessHoldsTheInstallLock) {
    // A lock of our own on a separate open file behaves like another process's lock.
    const int held = ::open((dir_ / ".kestro.install-lock").c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    auto install = std::async(
        std::launch::async, [&] { return detail::install_file_atomically(target_, bytes("new")); });
    EXPECT_EQ(install.wait_for(300ms), std::future_status::timeout);
    EXPECT_EQ(read(target_), std::string(1000, 'o'));
    ::flock(held, LOCK_UN);
    ::close(held);
    EXPECT_TRUE(install.get());
    EXPECT_EQ(read(target_), "new");
}

// Four writers each install a 1 MiB file of their own letter five times, while a reader keeps
// reading the target. Each read must be either the original 1000 'o' bytes or one writer's whole
// file.
TEST_F(InstallerTest, ConcurrentInstallationsNeverLeaveAMixedFile) {
    // 1 << 20 is 1048576 bytes, large enough that a torn file would span many writes.
    constexpr std::size_t kSize = 1 << 20;
    std::atomic<bool> done{false};
    std::atomic<int> torn{0};
    std::thread reader([&] {
        while (!done) {
            const std::string seen = read(target_);
            const bool whole =
                (seen.size() == 1000 && seen == std::string(1000, 'o')) ||
                (seen.size() == kSize && seen.find_first_not_of(seen[0]) == std::string::npos);
            if (!whole) ++torn;
        }
    });
    std::vector<std::thread> writers;
    for (char c : {'a', 'b', 'c', 'd'}) {
        writers.emplace_back([&, c] {
            const std::string package(kSize, c);
            for (int i = 0; i < 5; ++i) {
                EXPECT_TRUE(detail::install_file_atomically(target_, bytes(package)));
            }
        });
    }
    for (auto& w : writers) w.join();
    done = true;
    reader.join();
    EXPECT_EQ(torn.load(), 0);
    EXPECT_EQ(read(target_).size(), kSize);
    // After all installs, only the target and its lock remain, so none of the 20 installs left a
    // temporary file.
    EXPECT_EQ(entries(), (std::vector<std::string>{".kestro.install-lock", "kestro"}));
}

}  // namespace
}  // namespace shell
