// The command sets the grant gives pages: opener, file access, resources, path, window and the
// save dialog, called the way pages call them.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "page_calls.hpp"
#include "shell/acl.hpp"
#include "shell/opener.hpp"
#include "shell/services.hpp"
#include "shell/window.hpp"
#include "test_app.hpp"

namespace shell {
namespace {

using testing::PageReplies;
using testing::run_in_loop;

// The development page every call in this file comes from; both windows also load it.
constexpr const char* kPage = "http://127.0.0.1:3410/";

// Collects calls in order as a command key and its arguments, with an empty object when none are
// given.
struct Calls {
    std::vector<std::pair<std::string, nlohmann::json>> list;
    void operator()(std::string key, nlohmann::json args = nlohmann::json::object()) {
        list.emplace_back(std::move(key), std::move(args));
    }
};

// The command keys handed to the test access table, covering every command this file calls.
const std::vector<std::string> kKeys = {
    "plugin:opener|open_url",
    "plugin:opener|reveal_item_in_dir",
    "plugin:fs|open",
    "plugin:fs|write",
    "plugin:resources|close",
    "plugin:path|resolve_directory",
    "plugin:path|join",
    "plugin:path|basename",
    "plugin:window|is_maximized",
    "plugin:window|toggle_maximize",
    "plugin:window|internal_toggle_maximize",
    "plugin:window|get_all_windows",
    "plugin:window|minimize",
    "plugin:window|start_dragging",
    "plugin:dialog|save",
};

// Allows mailto, tel, http and https URLs by glob; deny entries are passed through so one test can
// carve a single host out of https.
Scope opener_scope(std::vector<nlohmann::json> deny = {}) {
    return Scope{
        {{{"url", "mailto:*"}}, {{"url", "tel:*"}}, {{"url", "http://*"}}, {{"url", "https://*"}}},
        std::move(deny)};
}

// Starts from the test context and installs a runtime authority whose table grants kKeys and holds
// the opener and fs scopes under those names.
ApplicationContext context_with(Scope opener, Scope fs) {
    auto context = testing::test_context();
    auto table = testing::test_access_table(kKeys);
    table.global_scopes.emplace("opener", std::move(opener));
    table.global_scopes.emplace("fs", std::move(fs));
    context.runtime_authority = new_runtime_authority({}, std::move(table));
    return context;
}

// What one run yields: the page's answers in call order, the backend's logged window and file
// actions, and the URLs handed to the system opener.
struct Run {
    std::vector<std::string> answers;
    std::vector<std::string> actions;
    std::vector<std::string> opened;
};

// Makes "main" (and a fixed-size "search"), sends the calls from the development page in "main"
// and collects what came back.
Run run_calls(const Calls& calls, ApplicationContext context,
              const std::function<void(fake::FakeBackend&)>& prepare = {}) {
    // The three plugins are registered on the builder before the app starts; prepare can set up
    // the fake backend first, such as its folders or its dialog answers.
    auto t = testing::make_test_app(
        [](AppBuilder& b) {
            register_plugin(b, make_opener_plugin());
            register_plugin(b, make_dialog_plugin());
            register_plugin(b, make_fs_plugin());
        },
        std::move(context), prepare);
    PageReplies replies;
    Run run;
    run_in_loop(t.app, [&] {
        ASSERT_TRUE(build_webview_window(t.app, ShellWindowBuilder("main", kPage)));
        ShellWindowBuilder search("search", kPage);
        // A second, non-resizable window lets the window tests address another window by label and
        // try maximizing a fixed-size one.
        search.options.resizable = false;
        ASSERT_TRUE(build_webview_window(t.app, std::move(search)));
        // Clearing the log after both windows are built keeps window creation out of the recorded
        // actions.
        t.fake->clear_log();
        for (const auto& [key, args] : calls.list) {
            testing::page_call(*t.fake, "main", key, args, replies, kPage);
        }
        // Waits until the loop has run all queued work, so the action and opened lists are
        // complete when read.
        testing::drain_loop(t.app);
        run.actions = t.fake->actions();
        run.opened = t.fake->opened_externally();
    });
    // Reads the answers once one per call has arrived, or when the waiting time of PageReplies
    // runs out.
    run.answers = replies.wait_for(calls.list.size());
    return run;
}

TEST(OpenerCommands, OnlyUrlsInTheScopeAreHandedToTheSystem) {
    struct Case {
        nlohmann::json args;
        std::string answer;
    };
    // Scheme matching is literal and case-sensitive: uppercase HTTPS, a leading space and schemes
    // other than the four are refused, and the error quotes the URL exactly, adding the with
    // program when one is given.
    const std::vector<Case> cases = {
        {{{"url", "https://example.com/x/y?q=1&r=2#frag"}}, "ok null"},
        {{{"url", "http://example.com"}}, "ok null"},
        {{{"url", "mailto:support@example.com?subject=Hi"}}, "ok null"},
        {{{"url", "tel:+4930123456"}}, "ok null"},
        {{{"url", "file:///etc/hostname"}},
         R"(err "Not allowed to open url file:///etc/hostname")"},
        {{{"url", "HTTPS://example.com/"}},
         R"(err "Not allowed to open url HTTPS://example.com/")"},
        {{{"url", "ftp://example.com/"}}, R"(err "Not allowed to open url ftp://example.com/")"},
        {{{"url", "kestro://open"}}, R"(err "Not allowed to open url kestro://open")"},
        {{{"url", " https://example.com/"}},
         R"(err "Not allowed to open url  https://example.com/")"},
        {{{"url", "https://blocked.example/x"}},
         R"(err "Not allowed to open url https://blocked.example/x")"},
        {{{"url", "file:///etc/hostname"}, {"with", "xterm"}},
         R"(err "Not allowed to open url file:///etc/hostname with xterm")"},
        {{{"url", 5}}, R"(err "invalid argument url: a string is expected")"},
    };
    Calls calls;
    // The deny entry blocks every URL under blocked.example even though https is allowed, so a
    // deny match overrides an allow match.
    for (const auto& c : cases) calls("plugin:opener|open_url", c.args);
    const auto run = run_calls(
        calls, context_with(opener_scope({{{"url", "https://blocked.example/*"}}}), Scope{}));
    ASSERT_EQ(run.answers.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(run.answers[i], cases[i].answer) << cases[i].args.dump();
    }
    // Only the four allowed URLs reach the system, in call order; refused and malformed calls open
    // nothing.
    EXPECT_EQ(run.opened, (std::vector<std::string>{
                              "https://example.com/x/y?q=1&r=2#frag", "http://example.com",
                              "mailto:support@example.com?subject=Hi", "tel:+4930123456"}));
}

TEST(OpenerCommands, RevealNeedsAnExistingAbsolutePath) {
    // The process id keeps the file name distinct between test processes running at the same time.
    const auto file =
        std::filesystem::temp_directory_path() / ("kestro-reveal-" + std::to_string(::getpid()));
    // Writes one byte so the file exists before the calls; it is removed right after the run.
    std::ofstream(file) << "x";
    Calls calls;
    calls("plugin:opener|reveal_item_in_dir", {{"path", file.string()}});
    calls("plugin:opener|reveal_item_in_dir", {{"path", "/no/such/file"}});
    calls("plugin:opener|reveal_item_in_dir", {{"path", "relative"}});
    const auto run = run_calls(calls, context_with(opener_scope(), Scope{}));
    std::filesystem::remove(file);
    EXPECT_EQ(run.answers,
              (std::vector<std::string>{"ok null", R"(err "path not found: /no/such/file")",
                                        R"(err "path not found: relative")"}));
    // Only the existing absolute path is revealed; the two refused paths log no action.
    EXPECT_EQ(run.actions, std::vector<std::string>{"reveal " + file.string()});
}

// A scratch folder standing in for the user's data folder.
struct DataFolder {
    std::filesystem::path root;
    // mkdtemp replaces the trailing X characters in place and creates a unique folder, so tmpl
    // must be a writable buffer; the app folder then gets an entry named link pointing to the
    // sibling outside folder, for the escape cases.
    DataFolder() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "kestro-fs-XXXXXX").string();
        root = ::mkdtemp(tmpl.data());
        std::filesystem::create_directories(root / "io.kestro.test");
        std::filesystem::create_directories(root / "outside");
        std::filesystem::create_symlink(root / "outside", root / "io.kestro.test" / "link");
    }
    // Removes the scratch folder and everything in it, the link included, when the test ends.
    ~DataFolder() { std::filesystem::remove_all(root); }
    // Gives the path of name inside the app folder without normalizing it, so .. and link parts
    // stay in the text that is checked.
    std::string app(const std::string& name) const { return (root / "io.kestro.test" / name); }
};

TEST(FsCommands, AnEmptyScopeRefusesEveryPath) {
    Calls calls;
    calls("plugin:fs|open", {{"path", "/tmp/x"}, {"options", {{"write", true}, {"create", true}}}});
    calls("plugin:fs|open", {{"path", "x"}, {"options", {{"baseDir", "AppData"}}}});
    // With no file opened, resource id 1 names nothing, so both the write and the close fail.
    calls("plugin:fs|write", {{"rid", 1}, {"data", {1, 2}}});
    calls("plugin:resources|close", {{"rid", 1}});
    const auto run = run_calls(calls, context_with(opener_scope(), Scope{}));
    EXPECT_EQ(run.answers, (std::vector<std::string>{
                               R"(err "forbidden path: /tmp/x")", R"(err "forbidden path: x")",
                               R"(err "resource not found")", R"(err "resource not found")"}));
    // The refused open must not have created the file.
    EXPECT_FALSE(std::filesystem::exists("/tmp/x"));
}

TEST(FsCommands, TheScopeAdmitsItsFolderOnlyAndAFileCanBeWrittenAndClosed) {
    DataFolder data;
    Calls calls;
    const nlohmann::json create = {{"write", true}, {"create", true}};
    // The first opened file gets resource id 1, which the following writes and the close use.
    calls("plugin:fs|open", {{"path", data.app("notes.txt")}, {"options", create}});
    // Each write answers with the count of bytes written: 5 for this string and 2 for the number
    // list below.
    calls("plugin:fs|write", {{"rid", 1}, {"data", "hello"}});
    calls("plugin:fs|write", {{"rid", 1}, {"data", {33, 10}}});
    calls("plugin:resources|close", {{"rid", 1}});
    // After the close, id 1 no longer names a resource, so this late write is refused.
    calls("plugin:fs|write", {{"rid", 1}, {"data", "late"}});
    // A relative path under the AppData base passes the scope but does not exist, so it fails with
    // the system's error rather than as a forbidden path.
    calls("plugin:fs|open",
          {{"path", "sub.txt"}, {"options", {{"baseDir", "AppData"}, {"read", true}}}});
    // Out of the folder by "..", by a link, by a denied name, and a relative path without a base.
    calls("plugin:fs|open", {{"path", data.app("../outside/x")}, {"options", create}});
    calls("plugin:fs|open", {{"path", "../outside/x"}, {"options", {{"baseDir", "AppData"}}}});
    calls("plugin:fs|open", {{"path", data.app("link/x")}, {"options", create}});
    calls("plugin:fs|open", {{"path", data.app("secret.key")}, {"options", create}});
    calls("plugin:fs|open", {{"path", "notes.txt"}, {"options", create}});
    // Allows everything below $APPDATA and denies names ending in .key there; the fake's data
    // folder is pointed at the scratch root, so $APPDATA resolves to its io.kestro.test folder.
    const Scope fs{{{{"path", "$APPDATA/**"}}}, {{{"path", "$APPDATA/*.key"}}}};
    const auto run = run_calls(calls, context_with(opener_scope(), fs), [&](fake::FakeBackend& f) {
        f.set_directory(BaseDirectory::Data, data.root.string());
    });
    // Builds the refusal text for a path, quoted exactly as the call gave it.
    const auto forbidden = [](const std::string& p) {
        return R"(err "forbidden path: )" + p + "\"";
    };
    EXPECT_EQ(run.answers, (std::vector<std::string>{
                               "ok 1", "ok 5", "ok 2", "ok null", R"(err "resource not found")",
                               R"(err "failed to open sub.txt: No such file or directory")",
                               forbidden(data.app("../outside/x")), forbidden("../outside/x"),
                               forbidden(data.app("link/x")), forbidden(data.app("secret.key")),
                               forbidden("notes.txt")}));
    std::ifstream written(data.app("notes.txt"));
    // The file holds the bytes of both writes in order, so the second write followed the first.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(written), {}), "hello!\n");
    // Neither refused open left a file behind.
    EXPECT_FALSE(std::filesystem::exists(data.root / "outside" / "x"));
    EXPECT_FALSE(std::filesystem::exists(data.app("secret.key")));
}

TEST(PathCommands, BaseDirectoriesAndTheirInside) {
    Calls calls;
    calls("plugin:path|resolve_directory", {{"directory", "AppData"}});
    calls("plugin:path|resolve_directory", {{"directory", "AppLog"}, {"path", "today.log"}});
    // The inner path is normalized, so a/./b/../c becomes a/c, but it may neither climb out of the
    // base nor be absolute.
    calls("plugin:path|resolve_directory", {{"directory", "Home"}, {"path", "a/./b/../c"}});
    calls("plugin:path|resolve_directory", {{"directory", "Home"}, {"path", "../root"}});
    calls("plugin:path|resolve_directory", {{"directory", "Home"}, {"path", "/etc"}});
    // Video is a known base with no folder set in the fake, which has its own error; base names
    // are case-sensitive, so home is unknown.
    calls("plugin:path|resolve_directory", {{"directory", "Video"}});
    calls("plugin:path|resolve_directory", {{"directory", "home"}});
    // Joining /a, b and ../c gives /a/b/../c, normalized to /a/c; a single string in place of a
    // list is refused.
    calls("plugin:path|join", {{"paths", {"/a", "b", "../c"}}});
    calls("plugin:path|join", {{"paths", "/a"}});
    // The root path has no last component, so basename fails.
    calls("plugin:path|basename", {{"path", "/"}});
    const auto run = run_calls(calls, context_with(opener_scope(), Scope{}));
    EXPECT_EQ(run.answers, (std::vector<std::string>{
                               R"(ok "/home/tester/.local/share/io.kestro.test")",
                               R"(ok "/home/tester/.local/share/io.kestro.test/logs/today.log")",
                               R"(ok "/home/tester/a/c")",
                               R"(err "the path must stay inside the Home directory")",
                               R"(err "the path must stay inside the Home directory")",
                               R"(err "the folder is not set")",
                               R"(err "unknown base directory home")",
                               R"(ok "/a/c")",
                               R"(err "invalid argument paths: a list of strings is expected")",
                               R"(err "the path has no file name")",
                           }));
}

TEST(WindowCommands, ActOnTheCallersWindowOrANamedOne) {
    Calls calls;
    // Calls without a label act on the calling window, main: the first check answers false, the
    // toggle logs a maximize and the second check answers true.
    calls("plugin:window|is_maximized");
    calls("plugin:window|toggle_maximize");
    calls("plugin:window|is_maximized");
    // The internal toggle unmaximizes main, while on the non-resizable search window it answers ok
    // yet logs nothing.
    calls("plugin:window|internal_toggle_maximize");
    calls("plugin:window|internal_toggle_maximize", {{"label", "search"}});  // fixed size
    calls("plugin:window|minimize", {{"label", "search"}});
    calls("plugin:window|start_dragging");
    calls("plugin:window|get_all_windows");
    // An unknown label is answered with an error rather than ignored.
    calls("plugin:window|minimize", {{"label", "nope"}});
    const auto run = run_calls(calls, context_with(opener_scope(), Scope{}));
    EXPECT_EQ(run.answers,
              (std::vector<std::string>{"ok false", "ok null", "ok true", "ok null", "ok null",
                                        "ok null", "ok null", R"(ok ["main","search"])",
                                        R"(err "window not found: nope")"}));
    EXPECT_EQ(run.actions, (std::vector<std::string>{"maximize main", "unmaximize main",
                                                     "minimize search", "drag main"}));
}

TEST(DialogCommands, SaveAnswersWithTheChosenPathOrNull) {
    Calls calls;
    calls("plugin:dialog|save", {{"title", "Export"},
                                 {"defaultPath", "report.csv"},
                                 {"filters", {{{"name", "CSV"}, {"extensions", {"csv"}}}}}});
    // With no title the dialog is logged under Save File.
    calls("plugin:dialog|save");
    // A filter without extensions is refused before any dialog opens, so only two dialogs appear
    // in the log.
    calls("plugin:dialog|save", {{"filters", {{{"name", "CSV"}}}}});
    const auto run =
        run_calls(calls, context_with(opener_scope(), Scope{}), [](fake::FakeBackend& f) {
            // The fake answers save dialogs in turn: the first gets the path, the second gets no
            // choice, which the page receives as null.
            f.answer_save_dialogs({"/home/tester/report.csv", std::nullopt});
        });
    EXPECT_EQ(run.answers,
              (std::vector<std::string>{
                  R"(ok "/home/tester/report.csv")", "ok null",
                  R"(err "invalid argument filters: a list of {name, extensions} is expected")"}));
    EXPECT_EQ(run.actions,
              (std::vector<std::string>{"save_dialog Export", "save_dialog Save File"}));
}

}  // namespace
}  // namespace shell
