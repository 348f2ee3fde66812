// Messages from the page's bridge script, each answered exactly once.
#include <memory>

#include "gtk_backend.hpp"

namespace shell::gtk {

namespace {

// The handler lives in a world of its own so that page code cannot post to it directly; only the
// bridge script injected into that world can.
constexpr const char* kHandlerName = "kestro";
constexpr const char* kBridgeWorld = "kestro-bridge";

struct ReplyDeleter {
    void operator()(WebKitScriptMessageReply* r) const { webkit_script_message_reply_unref(r); }
};
using ReplyPtr = std::unique_ptr<WebKitScriptMessageReply, ReplyDeleter>;

// Main thread only.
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

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                    gpointer data) {
    auto& state = *static_cast<WindowState*>(data);
    if (!state.callbacks.page_message) {
        answer(reply, false, "\"page messages are not handled\"");
        return TRUE;
    }
    auto body = adopt_string(jsc_value_to_json(value, 0));
    const char* uri = webkit_web_view_get_uri(state.view);
    auto pending = std::make_shared<PendingReply>(*state.backend, reply);

    PageMessage message;
    message.top_page_url = uri ? uri : "";
    message.body = body ? body.get() : "null";
    message.reply = [pending](bool ok, const std::string& json) { pending->settle(ok, json); };
    state.callbacks.page_message(std::move(message));
    return TRUE;
}

}  // namespace

void connect_page_messages(WindowState& state, WebKitUserContentManager* manager) {
    webkit_user_content_manager_register_script_message_handler_with_reply(manager, kHandlerName,
                                                                           kBridgeWorld);
    g_signal_connect(manager, "script-message-with-reply-received::kestro", G_CALLBACK(on_message),
                     &state);
}

}  // namespace shell::gtk
