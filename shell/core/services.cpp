// Services registered with their defaults whose command sets have no commands of their own yet:
// process control.
#include "shell/services.hpp"

#include <string>

namespace shell {

namespace {

class NamedPlugin : public Plugin {
  public:
    explicit NamedPlugin(std::string name) : name_(std::move(name)) {}
    std::string name() const override { return name_; }

  private:
    std::string name_;
};

}  // namespace

std::shared_ptr<Plugin> make_process_plugin() {
    return std::make_shared<NamedPlugin>("process");
}

}  // namespace shell
