// Installing a new program file over the old one.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "installer.hpp"

namespace shell {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class InstallerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("kestro-install-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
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
    static std::span<const std::uint8_t> bytes(const std::string& s) {
        return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
    }
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path dir_;
    fs::path target_;
};

TEST_F(InstallerTest, ReplacesTheWholeFileAsAnExecutableAndLeavesNoTemporaryFile) {
    const std::string package = "#!/bin/sh\necho new\n";
    ASSERT_TRUE(detail::install_file_atomically(target_, bytes(package)));
    EXPECT_EQ(read(target_), package);
    struct stat st {};
    ASSERT_EQ(::stat(target_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0755u);
    EXPECT_EQ(entries(), (std::vector<std::string>{".kestro.install-lock", "kestro"}));
}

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

TEST_F(InstallerTest, ConcurrentInstallationsNeverLeaveAMixedFile) {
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
    EXPECT_EQ(entries(), (std::vector<std::string>{".kestro.install-lock", "kestro"}));
}

}  // namespace
}  // namespace shell
