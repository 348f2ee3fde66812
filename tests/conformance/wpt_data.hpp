#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace kestro::testing {

// Reads a web-platform-tests data file from the shared test data, which stays outside the
// project. Records a test failure and returns an empty array when the file is missing.
nlohmann::json load_wpt_json(const std::string& name);

}  // namespace kestro::testing
