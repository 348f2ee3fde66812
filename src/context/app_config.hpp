#pragma once
// The configuration and package information compiled into the program.
#include "shell/config.hpp"

namespace kestro_lib {

inline constexpr const char* kProductName = "Kestro";
// Reverse domain of the production dashboard's domain.
inline constexpr const char* kIdentifier = "io.kestro.app";
inline constexpr const char* kPackageVersion = "0.5.0";

shell::ApplicationConfiguration build_configuration();
// Throws when the version text does not parse; that ends the context thread abnormally.
shell::PackageInformation build_package_information();

}  // namespace kestro_lib
