#pragma once

#include <string>
#include <utility>
#include <variant>

namespace kurl {

// A value, or the message saying why there is none. For operations whose failure the caller
// should report rather than just branch on.
template <class T>
class Result {
  public:
    Result(T value) : state_(std::move(value)) {}
    static Result failure(std::string message) { return Result(Error{std::move(message)}); }

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & { return std::get<0>(state_); }
    const T& value() const& { return std::get<0>(state_); }
    T&& value() && { return std::get<0>(std::move(state_)); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }

    // Empty when ok().
    const std::string& error() const {
        static const std::string kNone;
        return ok() ? kNone : std::get<1>(state_).message;
    }

  private:
    struct Error {
        std::string message;
    };
    explicit Result(Error error) : state_(std::move(error)) {}

    std::variant<T, Error> state_;
};

}  // namespace kurl
