#pragma once
// The permission manifests of the shell's command sets, produced from their command vocabularies.
#include <string>
#include <string_view>
#include <vector>

#include "shell/acl.hpp"

namespace kestro_lib {

// The ten core manifests ("core", "core:app" ... "core:window").
void add_core_manifests(shell::ManifestMap& map);
// The seven plugin manifests ("deep-link" ... "updater").
void add_plugin_manifests(shell::ManifestMap& map);

shell::ManifestMap build_manifest_map();

// allow-<c> and deny-<c> for each command.
void add_command_permissions(shell::PermissionManifest& manifest,
                             const std::vector<std::string>& commands);

// "allow-"/"deny-" followed by the command with underscores as hyphens.
std::string permission_name(std::string_view prefix, std::string_view command);

}  // namespace kestro_lib
