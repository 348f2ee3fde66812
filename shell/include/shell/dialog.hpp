#pragma once
// Modal message and question dialogs, shown on the main thread while the asking thread waits.
#include <memory>
#include <optional>
#include <string>
#include <vector>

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

// Blocks the calling thread (never the main thread's loop) until the user dismisses the dialog;
// true exactly when the user chose "OK".
bool show_message_dialog(const DialogService& dialogs, const std::string& title,
                         const std::string& text, MessageKind kind, MessageButtons buttons);
// The same with "OK" and "Cancel".
bool ask_dialog(const DialogService& dialogs, const std::string& title, const std::string& text,
                MessageKind kind);

}  // namespace shell
