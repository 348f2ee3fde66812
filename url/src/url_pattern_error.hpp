#pragma once

#include <string>
#include <utility>

namespace kurl::detail {

// Why a URL pattern cannot be built. The algorithms throw it from deep inside (an encoding
// callback, the tokenizer); the public entry points catch it and return it as a Result error.
struct PatternError {
    std::string message;
};

// A regular expression that ran past its time limit while matching: an error, not an answer.
struct MatchTimeout : PatternError {};

[[noreturn]] inline void fail(std::string message) {
    throw PatternError{std::move(message)};
}

}  // namespace kurl::detail
