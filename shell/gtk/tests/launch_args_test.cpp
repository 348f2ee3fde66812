/*
 * Tests how links are picked from a command line, and that the process's own arguments can be
 * read.
 */
#include "launch_args.hpp"

#include <gtest/gtest.h>

namespace shell::gtk {
namespace {

using Args = std::vector<std::string>;

// The first argument is the program and is skipped. Options are dropped until "--", after which
// every argument counts, and an empty argument never counts.
TEST(LinksFromArguments, TakesEveryNonOptionAfterTheProgramName) {
    EXPECT_EQ(links_from_arguments({}), Args{});
    EXPECT_EQ(links_from_arguments({"kestro"}), Args{});
    EXPECT_EQ(links_from_arguments({"kestro", "kestro://a/b?c=%20d"}), Args{"kestro://a/b?c=%20d"});
    EXPECT_EQ(links_from_arguments({"kestro", "--verbose", "kestro://one", "-x", "kestro://two"}),
              (Args{"kestro://one", "kestro://two"}));
    EXPECT_EQ(links_from_arguments({"kestro", "--", "-not-an-option", "kestro://x"}),
              (Args{"-not-an-option", "kestro://x"}));
    EXPECT_EQ(links_from_arguments({"kestro", ""}), Args{});
}

TEST(ReadProcessArguments, StartsWithThisProgram) {
    const auto args = read_process_arguments();
    ASSERT_FALSE(args.empty());
    // The test binary's own name must appear in the first argument that is read.
    EXPECT_NE(args.front().find("kestro_shell_gtk_tests"), std::string::npos);
}

}  // namespace
}  // namespace shell::gtk
