/*
 * Tests that a suggested download name is reduced to one harmless file-name component, and that a
 * taken destination is numbered until it is free.
 */
#include "download_name.hpp"

#include <gtest/gtest.h>

#include <set>

namespace shell::gtk {
namespace {

// Either kind of separator keeps only the last component. Leading dots are dropped, so no hidden
// file is made. Control characters vanish, trailing dots and spaces are trimmed, and an empty
// result becomes "download". Multi-byte UTF-8 passes through unchanged.
TEST(SanitizeFileName, KeepsOneHarmlessComponent) {
    const struct {
        const char* suggested;
        const char* expected;
    } cases[] = {
        {"report.pdf", "report.pdf"},
        {"../../etc/passwd", "passwd"},
        {"..\\..\\boot.ini", "boot.ini"},
        {"/absolute/path/file.txt", "file.txt"},
        {"dir/", "download"},
        {"..", "download"},
        {".", "download"},
        {"", "download"},
        {".bashrc", "bashrc"},
        {"...hidden.txt", "hidden.txt"},
        {"line\nbreak\x01.txt", "linebreak.txt"},
        {"tab\tname\x7f.txt", "tabname.txt"},
        {"trailing. . ", "trailing"},
        {"na\xc3\xafve r\xc3\xa9sum\xc3\xa9.txt", "na\xc3\xafve r\xc3\xa9sum\xc3\xa9.txt"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sanitize_file_name(c.suggested), c.expected) << "suggested: " << c.suggested;
    }
}

// An even size shows that the cut fell between characters, since each character here takes two
// bytes.
TEST(SanitizeFileName, LongNamesAreCutWithoutSplittingACharacter) {
    std::string name;
    for (int i = 0; i < 150; ++i) name += "\xc3\xa9";  // 300 bytes of two-byte characters
    const auto cut = sanitize_file_name(name);
    EXPECT_LE(cut.size(), 200u);
    EXPECT_EQ(cut.size() % 2, 0u);
}

// The number goes before the first dot, so "b.tar.gz" becomes "b (1).tar.gz". "a.txt" gets "(2)"
// because "(1)" is taken as well. A name without a dot gets the number at its end.
TEST(UniqueDestination, NumbersTheNameUntilItIsFree) {
    std::set<std::string> taken{"/dl/a.txt", "/dl/a (1).txt", "/dl/b.tar.gz", "/dl/noext"};
    auto exists = [&](const std::filesystem::path& p) { return taken.count(p.string()) > 0; };
    EXPECT_EQ(unique_destination("/dl", "fresh.txt", exists), "/dl/fresh.txt");
    EXPECT_EQ(unique_destination("/dl", "a.txt", exists), "/dl/a (2).txt");
    EXPECT_EQ(unique_destination("/dl", "b.tar.gz", exists), "/dl/b (1).tar.gz");
    EXPECT_EQ(unique_destination("/dl", "noext", exists), "/dl/noext (1)");
}

}  // namespace
}  // namespace shell::gtk
