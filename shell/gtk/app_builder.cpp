// The application builder on the desktop backend.
#include "gtk_backend.hpp"
#include "shell/app.hpp"

namespace shell {

AppBuilder new_app_builder() {
    return new_app_builder(std::make_unique<gtk::GtkBackend>());
}

}  // namespace shell
