#pragma once
// Services registered with default settings whose command sets exist for the pages.
#include <memory>

#include "shell/app.hpp"

namespace shell {

std::shared_ptr<Plugin> make_dialog_plugin();
std::shared_ptr<Plugin> make_process_plugin();
std::shared_ptr<Plugin> make_fs_plugin();

}  // namespace shell
