// Where the user's folders are, by the XDG base-directory and user-directory rules.
#include <string>

#include "gtk_backend.hpp"

namespace shell::gtk {

namespace {

// Reads a folder from the user-directory settings. An unset or empty entry becomes an error that
// names the folder.
Result<std::string> special(GUserDirectory dir, const char* what) {
    const char* path = g_get_user_special_dir(dir);
    if (!path || !*path) return make_error(std::string("the ") + what + " folder is not set");
    return std::string(path);
}

// Only an absolute value of the variable is used. An unset or relative value falls back to home +
// "/" + below_home, for example "<home>/.local/bin".
Result<std::string> from_env_or_home(const char* variable, const char* below_home) {
    const char* value = g_getenv(variable);
    if (value && g_path_is_absolute(value)) return std::string(value);
    return std::string(g_get_home_dir()) + "/" + below_home;
}

}  // namespace

Result<std::string> GtkBackend::system_directory(BaseDirectory dir) {
    switch (dir) {
        case BaseDirectory::Audio:
            return special(G_USER_DIRECTORY_MUSIC, "music");
        case BaseDirectory::Document:
            return special(G_USER_DIRECTORY_DOCUMENTS, "documents");
        case BaseDirectory::Download:
            return special(G_USER_DIRECTORY_DOWNLOAD, "downloads");
        case BaseDirectory::Picture:
            return special(G_USER_DIRECTORY_PICTURES, "pictures");
        case BaseDirectory::Public:
            return special(G_USER_DIRECTORY_PUBLIC_SHARE, "public share");
        case BaseDirectory::Video:
            return special(G_USER_DIRECTORY_VIDEOS, "videos");
        case BaseDirectory::Template:
            return special(G_USER_DIRECTORY_TEMPLATES, "templates");
        case BaseDirectory::Desktop:
            return special(G_USER_DIRECTORY_DESKTOP, "desktop");
        // Application-specific cases return the shared per-user base folder; no application
        // subfolder is appended here.
        case BaseDirectory::Cache:
        case BaseDirectory::AppCache:
            return std::string(g_get_user_cache_dir());
        case BaseDirectory::Config:
        case BaseDirectory::AppConfig:
            return std::string(g_get_user_config_dir());
        case BaseDirectory::Data:
        case BaseDirectory::LocalData:
        case BaseDirectory::AppData:
        case BaseDirectory::AppLocalData:
        case BaseDirectory::AppLog:
            return std::string(g_get_user_data_dir());
        case BaseDirectory::Font:
            // Fonts sit below the data folder, so an unset XDG_DATA_HOME gives
            // "<home>/.local/share/fonts".
            return std::string(g_get_user_data_dir()) + "/fonts";
        case BaseDirectory::Home:
            return std::string(g_get_home_dir());
        case BaseDirectory::Temp:
            return std::string(g_get_tmp_dir());
        case BaseDirectory::Executable:
            return from_env_or_home("XDG_BIN_HOME", ".local/bin");
        case BaseDirectory::Runtime: {
            // GLib would fall back to the cache folder, which is not a runtime folder.
            const char* value = g_getenv("XDG_RUNTIME_DIR");
            // An unset or relative value is an error, not a guess.
            if (!value || !g_path_is_absolute(value))
                return make_error("the runtime folder is not set");
            return std::string(value);
        }
        // Resource falls through to the error below, and so would any value not handled above.
        case BaseDirectory::Resource:
            break;
    }
    return make_error("the application has no resource folder");
}

}  // namespace shell::gtk
