// POSIX path text utilities.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shell/path.hpp"

namespace shell {
namespace {

// Stands for "no such part" in the expected results below.
const std::optional<std::string> kNone;

TEST(PathText, LastComponentParentAndExtension) {
    struct Case {
        std::string path;
        // Expected results for each function. `kNone` means the function returns no value, which
        // differs from an empty string.
        std::optional<std::string> basename, dirname, extname;
    };
    // Repeated and trailing slashes are skipped before the last component is taken. `"/"` and `""`
    // have no components at all. `"/a/.."` keeps `..` as text, with no basename but dirname `/a`.
    // `"trailing."` has an empty extension, while `.bashrc` has none.
    const std::vector<Case> cases = {
        {"/home/u/report.tar.gz", "report.tar.gz", "/home/u", "gz"},
        {"/home/u/dir/", "dir", "/home/u", kNone},
        {"/home/u//dir//", "dir", "/home/u", kNone},
        {"/top", "top", "/", kNone},
        {"//top", "top", "/", kNone},
        {"name.txt", "name.txt", ".", "txt"},
        {"a/b", "b", "a", kNone},
        {".bashrc", ".bashrc", ".", kNone},  // a hidden file has no extension
        {"/x/.config.json", ".config.json", "/x", "json"},
        {"trailing.", "trailing.", ".", ""},
        {"/", kNone, kNone, kNone},
        {"", kNone, kNone, kNone},
        {"/a/..", kNone, "/a", kNone},
        {".", kNone, ".", kNone},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(path_basename(c.path), c.basename) << c.path;
        EXPECT_EQ(path_dirname(c.path), c.dirname) << c.path;
        EXPECT_EQ(path_extname(c.path), c.extname) << c.path;
    }
    // The suffix goes only when something is left.
    EXPECT_EQ(path_basename("/a/file.txt", ".txt"), "file");
    // Stripping `.txt` would leave nothing, so the name stays whole; a suffix that does not match
    // is ignored.
    EXPECT_EQ(path_basename("/a/.txt", ".txt"), ".txt");
    EXPECT_EQ(path_basename("/a/file.txt", ".md"), "file.txt");
}

TEST(PathText, NormalizeJoinResolve) {
    // A `..` above the root is dropped in absolute paths but kept in relative ones, so `a/../../b`
    // becomes `../b`. An empty result becomes `.`, and `...` is an ordinary name.
    const std::vector<std::pair<std::string, std::string>> normalized = {
        {"/a/./b//c/", "/a/b/c"},
        {"/a/b/../../..", "/"},
        {"/../etc/passwd", "/etc/passwd"},
        {"a/../../b", "../b"},
        {"../..", "../.."},
        {"./", "."},
        {"", "."},
        {"a/b/..", "a"},
        {"/a/b/.../c", "/a/b/.../c"},
    };
    for (const auto& [in, out] : normalized) EXPECT_EQ(path_normalize(in), out) << in;

    // The parts are joined, then normalized: `/a/b/../c/d.txt` becomes `/a/c/d.txt`.
    EXPECT_EQ(path_join({"/a", "b/", "../c", "d.txt"}), "/a/c/d.txt");
    EXPECT_EQ(path_join({"a", "", "/b"}), "a/b");  // joined, not replaced
    EXPECT_EQ(path_join({}), ".");
    EXPECT_TRUE(path_is_absolute("/x"));
    EXPECT_FALSE(path_is_absolute("x/y"));
    EXPECT_FALSE(path_is_absolute(""));

    // The last absolute part restarts the path, and the working directory is used only when no
    // part is absolute. Here `/b` restarts it and `c/../d` then yields `/b/d`.
    EXPECT_EQ(path_resolve({"a", "/b", "c/../d"}, "/cwd"), "/b/d");
    EXPECT_EQ(path_resolve({"a", "b"}, "/cwd"), "/cwd/a/b");
    EXPECT_EQ(path_resolve({}, "/cwd"), "/cwd");
}

TEST(PathText, BaseDirectoryNames) {
    EXPECT_EQ(parse_base_directory("AppData"), BaseDirectory::AppData);
    EXPECT_EQ(parse_base_directory("Download"), BaseDirectory::Download);
    // Names match exactly: a different case or a trailing space gives no value.
    EXPECT_EQ(parse_base_directory("appdata"), std::nullopt);
    EXPECT_EQ(parse_base_directory("AppData "), std::nullopt);
    // Each name produced by `base_directory_name` parses back to the same enumerator.
    for (auto dir : {BaseDirectory::Audio, BaseDirectory::AppLog, BaseDirectory::Template}) {
        EXPECT_EQ(parse_base_directory(base_directory_name(dir)), dir);
    }
}

}  // namespace
}  // namespace shell
