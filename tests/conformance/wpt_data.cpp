#include "wpt_data.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace kestro::testing {
namespace {

// The data holds lone surrogates, which a JS harness turns into U+FFFD on the way into the APIs
// under test (they take USVStrings); nlohmann::json rejects them, so substitute first.
std::string replace_lone_surrogates(const std::string& text) {
    auto surrogate_at = [&](std::size_t i, unsigned lo, unsigned hi) {
        if (i + 6 > text.size() || text[i] != '\\' || text[i + 1] != 'u') return false;
        unsigned value = std::stoul(text.substr(i + 2, 4), nullptr, 16);
        return value >= lo && value <= hi;
    };
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        if (surrogate_at(i, 0xD800, 0xDBFF) && surrogate_at(i + 6, 0xDC00, 0xDFFF)) {
            out.append(text, i, 12);
            i += 11;
        } else if (surrogate_at(i, 0xD800, 0xDFFF)) {
            out += "\\uFFFD";
            i += 5;
        } else {
            out.append(text, i, 2);  // any escape, including an escaped backslash
            i += 1;
        }
    }
    return out;
}

}  // namespace

nlohmann::json load_wpt_json(const std::string& name) {
    const std::string path = std::string(KESTRO_WPT_DIR) + "/" + name;
    std::ifstream file(path);
    if (!file) {
        ADD_FAILURE() << "cannot open WPT data file " << path;
        return nlohmann::json::array();
    }
    std::stringstream text;
    text << file.rdbuf();
    return nlohmann::json::parse(replace_lone_surrogates(text.str()));
}

}  // namespace kestro::testing
