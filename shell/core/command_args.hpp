/*
 * Typed readers over a command request's JSON arguments. All of them look arguments up through
 * find_arg, so a JSON null counts as absent everywhere. A caller can chain them with || and return
 * at the first false without answering the request again.
 */
#pragma once
// Reading a command's named arguments. Each reader rejects the request with a text naming the
// argument when it is missing or of the wrong kind, and then returns false.
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/commands.hpp"

namespace shell::detail {

inline const nlohmann::json* find_arg(const CommandRequest& request, const char* name) {
    auto it = request.args.find(name);
    // A null value is reported as absent: required readers reject it, and read_optional_string
    // leaves its output as it was.
    return it == request.args.end() || it->is_null() ? nullptr : &*it;
}

inline bool reject_arg(const CommandRequest& request, const char* name, const char* expected) {
    // E.g. "invalid argument title: a string is expected".
    reject_command(request, std::string("invalid argument ") + name + ": " + expected);
    return false;
}

inline bool read_string(const CommandRequest& request, const char* name, std::string& out) {
    const auto* value = find_arg(request, name);
    if (!value || !value->is_string()) return reject_arg(request, name, "a string is expected");
    out = value->get<std::string>();
    return true;
}

// Absent or null leaves `out` empty.
inline bool read_optional_string(const CommandRequest& request, const char* name,
                                 std::optional<std::string>& out) {
    const auto* value = find_arg(request, name);
    if (!value) return true;
    if (!value->is_string()) return reject_arg(request, name, "a string is expected");
    out = value->get<std::string>();
    return true;
}

inline bool read_string_list(const CommandRequest& request, const char* name,
                             std::vector<std::string>& out) {
    const auto* value = find_arg(request, name);
    if (!value || !value->is_array()) {
        return reject_arg(request, name, "a list of strings is expected");
    }
    // Earlier contents are dropped so that out holds only this argument's items.
    out.clear();
    for (const auto& item : *value) {
        if (!item.is_string()) return reject_arg(request, name, "a list of strings is expected");
        out.push_back(item.get<std::string>());
    }
    return true;
}

inline bool read_unsigned(const CommandRequest& request, const char* name, std::uint64_t& out) {
    const auto* value = find_arg(request, name);
    // Only JSON unsigned integers pass; -1, 2.5 and "3" are all rejected.
    if (!value || !value->is_number_unsigned()) {
        return reject_arg(request, name, "a non-negative integer is expected");
    }
    out = value->get<std::uint64_t>();
    return true;
}

}  // namespace shell::detail
