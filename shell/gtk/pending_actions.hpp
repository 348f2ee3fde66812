#pragma once
// Navigation actions waiting for their response, each marked with whether a person started it.
//
// WebKitGTK does not say which frame a navigation action is for; only the response says whether
// it is the main frame's. So each response takes back an action of its own URI: a sub-frame's
// drops one, the main frame's decides for the main frame and ends the wait of all. Actions of one
// URI that all still wait cannot be told apart: then the main frame's navigation counts as a
// person's only if every one of them was, so that a frame's click never stands in for it.
#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

namespace shell::gtk {

class PendingActions {
  public:
    // A page cannot grow the list without bound: past this, the oldest action is forgotten.
    static constexpr std::size_t kKept = 32;

    void remember(std::string_view uri, bool by_person);
    // A sub-frame's response: one action of its URI is done, a script's before a person's. A
    // frame's script beside a person's click must not erase it; a click in a frame was the
    // person's anyway.
    void frame_answered(std::string_view uri);
    // The main frame's response or failure: whether a person started the navigation. Nothing
    // that waited before it is needed afterwards.
    bool main_answered(std::string_view uri);

    std::size_t size() const { return actions_.size(); }

  private:
    struct Action {
        std::string uri;
        bool by_person = false;
    };
    std::deque<Action> actions_;
};

}  // namespace shell::gtk
