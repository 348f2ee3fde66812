/*
 * Keeps a bounded queue of recent navigation actions, each with whether a person started it, and
 * matches responses to them with fragments ignored. A sub-frame response removes one matching
 * record. A main-frame response reports whether every matching record was started by a person,
 * then empties the queue.
 */
#include "pending_actions.hpp"

#include <algorithm>

namespace shell::gtk {

namespace {

// The fragment never reaches the network, and the request of a response may go without it.
bool same_resource(std::string_view a, std::string_view b) {
    // Example: "a.html#top" and "a.html" compare equal. A URI with no '#' is compared whole,
    // because find returns npos.
    return a.substr(0, a.find('#')) == b.substr(0, b.find('#'));
}

}  // namespace

void PendingActions::remember(std::string_view uri, bool by_person) {
    // Once kKept records are held, the oldest is dropped.
    if (actions_.size() == kKept) actions_.pop_front();
    actions_.push_back({std::string(uri), by_person});
}

void PendingActions::frame_answered(std::string_view uri) {
    auto mine = [uri](const Action& a) { return same_resource(a.uri, uri); };
    auto found = std::find_if(actions_.begin(), actions_.end(),
                              [&](const Action& a) { return mine(a) && !a.by_person; });
    // A record not started by a person is removed first. Person-started records for the same
    // address then stay in place for the main-frame check.
    if (found == actions_.end()) found = std::find_if(actions_.begin(), actions_.end(), mine);
    if (found != actions_.end()) actions_.erase(found);
}

bool PendingActions::main_answered(std::string_view uri) {
    bool any = false;
    bool all_by_person = true;
    for (const auto& action : actions_) {
        if (!same_resource(action.uri, uri)) continue;
        any = true;
        all_by_person = all_by_person && action.by_person;
    }
    actions_.clear();
    // With no matching record the result is false. The queue is emptied either way.
    return any && all_by_person;
}

}  // namespace shell::gtk
