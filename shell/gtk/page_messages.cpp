// The page bridge's native end: the transport script, the per-document key, and messages from
// the page, each answered exactly once.
#include <sys/random.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>

#include "gtk_backend.hpp"

namespace shell::gtk {

std::span<const std::uint8_t> bridge_transport_js();

namespace {

// The handler lives in a world of its own so that page code cannot post to it directly; only the
// transport script injected into that world can, and only in the top frame.
constexpr const char* kHandlerName = "kestro";
constexpr const char* kBridgeWorld = "kestro-bridge";
constexpr const char* kForeignMessage = "\"the message does not come from the current page\"";
constexpr const char* kMalformedMessage = "\"invalid bridge message\"";

struct ReplyDeleter {
    void operator()(WebKitScriptMessageReply* r) const { webkit_script_message_reply_unref(r); }
};
using ReplyPtr = std::unique_ptr<WebKitScriptMessageReply, ReplyDeleter>;

// Main thread only. A rejection carries the answer as JSON text in the error message; the
// transport turns it back into a value.
void answer(WebKitScriptMessageReply* reply, bool ok, const std::string& json) {
    if (!ok) {
        webkit_script_message_reply_return_error_message(reply, json.c_str());
        return;
    }
    // The value is serialised into the page's world, so one long-lived context serves every reply.
    static JSCContext* context = jsc_context_new();
    auto value = adopt_object(jsc_value_new_from_json(context, json.c_str()));
    if (!value) value = adopt_object(jsc_value_new_null(context));
    webkit_script_message_reply_return_value(reply, value.get());
}

// The program may answer from any thread, or drop the message unanswered; either way WebKit is
// only touched on the main thread and the page's promise settles once.
class PendingReply {
  public:
    PendingReply(GtkBackend& backend, WebKitScriptMessageReply* reply)
        : backend_(backend), reply_(webkit_script_message_reply_ref(reply)) {}
    ~PendingReply() {
        if (!answered_) send(std::move(reply_), false, "\"the message was not answered\"");
    }
    void settle(bool ok, const std::string& json) {
        std::lock_guard lock(mutex_);
        if (answered_) return;
        answered_ = true;
        send(std::move(reply_), ok, json);
    }

  private:
    void send(ReplyPtr reply, bool ok, std::string json) {
        if (backend_.is_main_thread()) {
            answer(reply.get(), ok, json);
            return;
        }
        auto shared = std::make_shared<ReplyPtr>(std::move(reply));
        backend_.post([shared, ok, json = std::move(json)] { answer(shared->get(), ok, json); });
    }

    GtkBackend& backend_;
    std::mutex mutex_;
    ReplyPtr reply_;
    bool answered_ = false;
};

// A string property of the message object; none when absent or of another type.
std::optional<std::string> string_property(JSCValue* object, const char* name) {
    auto value = adopt_object(jsc_value_object_get_property(object, name));
    if (!value || !jsc_value_is_string(value.get())) return std::nullopt;
    auto text = adopt_string(jsc_value_to_string(value.get()));
    if (!text) return std::nullopt;
    return std::string(text.get());
}

std::string random_key() {
    std::array<std::uint8_t, 16> bytes{};
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const auto n = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (n > 0) filled += static_cast<std::size_t>(n);
    }
    std::string key;
    key.reserve(bytes.size() * 2);
    for (auto b : bytes) {
        std::array<char, 3> hex{};
        std::snprintf(hex.data(), hex.size(), "%02x", b);
        key += hex.data();
    }
    return key;
}

// A message of the current top-level document: its key is the one given to that document and it
// was sent from the address the web view shows now. Anything else (a page that has navigated
// away, a message that is not ours) is never attributed to the current page.
gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                    gpointer data) {
    auto& state = *static_cast<WindowState*>(data);
    if (!state.callbacks.page_message) {
        answer(reply, false, "\"page messages are not handled\"");
        return TRUE;
    }
    if (!jsc_value_is_object(value)) {
        answer(reply, false, kMalformedMessage);
        return TRUE;
    }
    auto key = string_property(value, "key");
    auto href = string_property(value, "href");
    auto body = string_property(value, "body");
    if (!key || !href || !body) {
        answer(reply, false, kMalformedMessage);
        return TRUE;
    }
    const char* uri = webkit_web_view_get_uri(state.view);
    if (state.bridge_key.empty() || *key != state.bridge_key || !uri || *href != uri) {
        answer(reply, false, kForeignMessage);
        return TRUE;
    }

    auto pending = std::make_shared<PendingReply>(*state.backend, reply);
    PageMessage message;
    message.top_page_url = uri;
    message.body = std::move(*body);
    message.reply = [pending](bool ok, const std::string& json) { pending->settle(ok, json); };
    state.callbacks.page_message(std::move(message));
    return TRUE;
}

void add_transport(WebKitUserContentManager* manager) {
    const auto bytes = bridge_transport_js();
    const std::string source(bytes.begin(), bytes.end());
    WebKitUserScript* script = webkit_user_script_new_for_world(
        source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kBridgeWorld, nullptr, nullptr);
    webkit_user_content_manager_add_script(manager, script);
    webkit_user_script_unref(script);
}

}  // namespace

void connect_page_messages(WindowState& state, WebKitUserContentManager* manager) {
    add_transport(manager);
    webkit_user_content_manager_register_script_message_handler_with_reply(manager, kHandlerName,
                                                                           kBridgeWorld);
    g_signal_connect(manager, "script-message-with-reply-received::kestro", G_CALLBACK(on_message),
                     &state);
}

void start_page_bridge(WindowState& state) {
    state.bridge_key = random_key();
    // The transport may not have run yet in the new document; it then finds the key waiting.
    const std::string script =
        "(function (k) { var set = window.__kestroBridgeKey; if (typeof set === 'function') "
        "set(k); else window.__kestroPendingBridgeKey = k; })('" +
        state.bridge_key + "')";
    webkit_web_view_evaluate_javascript(state.view, script.c_str(), -1, kBridgeWorld, nullptr,
                                        nullptr, nullptr, nullptr);
}

}  // namespace shell::gtk
