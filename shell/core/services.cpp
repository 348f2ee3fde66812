// Services registered with their defaults: dialogs, process control, file access.
#include "shell/services.hpp"

#include <string>

#include "shell/dialog.hpp"

namespace shell {

namespace {

class NamedPlugin : public Plugin {
  public:
    explicit NamedPlugin(std::string name) : name_(std::move(name)) {}
    std::string name() const override { return name_; }

  private:
    std::string name_;
};

class DialogPlugin : public NamedPlugin {
  public:
    DialogPlugin() : NamedPlugin("dialog") {}
    Status initialize(const ShellApp& app) override {
        (void)manage_state(app, DialogService{app});
        return {};
    }
};

}  // namespace

std::shared_ptr<Plugin> make_dialog_plugin() {
    return std::make_shared<DialogPlugin>();
}
std::shared_ptr<Plugin> make_process_plugin() {
    return std::make_shared<NamedPlugin>("process");
}
std::shared_ptr<Plugin> make_fs_plugin() {
    return std::make_shared<NamedPlugin>("fs");
}

}  // namespace shell
