#pragma once
// Modal message and question dialogs, shown on the main thread while the asking task waits.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <asio/awaitable.hpp>

#include "shell/app.hpp"

namespace shell {

enum class MessageKind { Info, Warning, Error };
enum class MessageButtons { Ok, OkCancel };

// A save-file chooser: its title, the proposed file (a name, or a path whose folder is opened) and
// the file-type filters offered.
struct FileFilter {
    std::string name;
    std::vector<std::string> extensions;  // without the dot
};
struct SaveDialogOptions {
    std::string title;
    std::optional<std::string> default_path;
    std::vector<FileFilter> filters;
};

// Registered as shared state by the dialog service when it starts.
struct DialogService {
    ShellApp app;
};

// Suspends the calling task until the user dismisses the dialog, without holding a worker thread
// meanwhile; true exactly when the user chose "OK". False also when the dialog goes away
// unanswered: the loop ends first, or the window system drops it.
asio::awaitable<bool> show_message_dialog(const DialogService& dialogs, std::string title,
                                          std::string text, MessageKind kind,
                                          MessageButtons buttons);
// The same with "OK" and "Cancel".
asio::awaitable<bool> ask_dialog(const DialogService& dialogs, std::string title, std::string text,
                                 MessageKind kind);

}  // namespace shell
