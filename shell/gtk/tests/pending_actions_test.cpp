#include "pending_actions.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace shell::gtk {
namespace {

// One step of a web view's life as the policy sees it.
struct Step {
    enum Kind { Action, FrameResponse, MainResponse } kind;
    std::string uri;
    bool by_person = false;  // of an action
};

Step action(std::string uri, bool by_person) {
    return {Step::Action, std::move(uri), by_person};
}
Step frame(std::string uri) {
    return {Step::FrameResponse, std::move(uri)};
}
Step main_frame(std::string uri) {
    return {Step::MainResponse, std::move(uri)};
}

// What each main-frame response was told, in order.
std::vector<bool> play(const std::vector<Step>& steps) {
    PendingActions pending;
    std::vector<bool> answers;
    for (const auto& step : steps) {
        switch (step.kind) {
            case Step::Action:
                pending.remember(step.uri, step.by_person);
                break;
            case Step::FrameResponse:
                pending.frame_answered(step.uri);
                break;
            case Step::MainResponse:
                answers.push_back(pending.main_answered(step.uri));
                break;
        }
    }
    return answers;
}

constexpr const char* kX = "https://example.test/x";
constexpr const char* kY = "https://example.test/y";

TEST(PendingActions, OnlyTheMainFramesOwnActionCounts) {
    const struct {
        const char* name;
        std::vector<Step> steps;
        std::vector<bool> answers;
    } cases[] = {
        {"a person's click", {action(kX, true), main_frame(kX)}, {true}},
        {"a script", {action(kX, false), main_frame(kX)}, {false}},
        {"no action seen", {main_frame(kX)}, {false}},
        {"another URI's click", {action(kY, true), main_frame(kX)}, {false}},
        {"the fragment is not sent",
         {action("https://example.test/x#part", true), main_frame(kX)},
         {true}},
        {"a redirect keeps the click",
         {action("https://example.test/r", true), action(kX, true), main_frame(kX)},
         {true}},
        // A frame's click, answered, lends nothing to a later main-frame load of its URI.
        {"a frame's answered click",
         {action(kX, true), frame(kX), action(kX, false), main_frame(kX)},
         {false}},
        {"a frame's answered click, no main action",
         {action(kX, true), frame(kX), main_frame(kX)},
         {false}},
        // ... nor one that is still under way, before or after the main frame's action.
        {"a frame's waiting click before",
         {action(kX, true), action(kX, false), main_frame(kX)},
         {false}},
        {"a frame's waiting click after",
         {action(kX, false), action(kX, true), main_frame(kX)},
         {false}},
        // A frame's script, answered, does not erase a person's click.
        {"a frame's answered script after the click",
         {action(kX, true), action(kX, false), frame(kX), main_frame(kX)},
         {true}},
        {"a frame's answered script before the click",
         {action(kX, false), frame(kX), action(kX, true), main_frame(kX)},
         {true}},
        {"a frame's script on another URI",
         {action(kX, true), action(kY, false), frame(kY), main_frame(kX)},
         {true}},
        // A main-frame answer ends the wait of everything before it.
        {"one answer each", {action(kX, true), main_frame(kX), main_frame(kX)}, {true, false}},
        {"a frame's unanswered script is forgotten at the main answer",
         {action(kY, false), action(kX, true), main_frame(kX), action(kY, true), main_frame(kY)},
         {true, true}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(play(c.steps), c.answers) << c.name;
    }
}

TEST(PendingActions, APageCannotGrowTheListWithoutBound) {
    PendingActions pending;
    pending.remember(kX, true);
    for (std::size_t i = 0; i < 10 * PendingActions::kKept; ++i) {
        pending.remember("https://example.test/" + std::to_string(i), false);
    }
    EXPECT_EQ(pending.size(), PendingActions::kKept);
    // The oldest went first.
    EXPECT_FALSE(pending.main_answered(kX));
    EXPECT_EQ(pending.size(), 0u);
}

}  // namespace
}  // namespace shell::gtk
