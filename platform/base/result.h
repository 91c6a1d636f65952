#pragma once
// The small result type that I/O edges of the engine return: success, failure with a message,
// or still in progress. Layers above turn failures into their documented defaults.

#include <optional>
#include <string>
#include <utility>

namespace eng {

enum class Status : int { Success = 0, Failure = 1, InProgress = 2 };

class Result {
public:
    static Result Ok() { return Result(Status::Success, {}); }
    static Result Fail(std::string message) { return Result(Status::Failure, std::move(message)); }
    static Result Pending() { return Result(Status::InProgress, {}); }

    eng::Status Status() const { return status_; }
    bool IsOk() const { return status_ == Status::Success; }
    bool Failed() const { return status_ == Status::Failure; }
    bool IsPending() const { return status_ == Status::InProgress; }
    const std::string& Message() const { return message_; }
    explicit operator bool() const { return IsOk(); }

private:
    Result(eng::Status s, std::string m) : status_(s), message_(std::move(m)) {}
    eng::Status status_;
    std::string message_;
};

// A value or a failure message.
template <class T>
class ResultOf {
public:
    ResultOf(T value) : value_(std::move(value)) {} // NOLINT: implicit on purpose, `return value;`
    static ResultOf Fail(std::string message) {
        ResultOf r;
        r.message_ = std::move(message);
        return r;
    }
    bool IsOk() const { return value_.has_value(); }
    explicit operator bool() const { return IsOk(); }
    const std::string& Message() const { return message_; }
    T& Value() & { return *value_; }
    const T& Value() const& { return *value_; }
    T&& Value() && { return std::move(*value_); }
    T* operator->() { return &*value_; }
    const T* operator->() const { return &*value_; }
    T& operator*() & { return *value_; }
    const T& operator*() const& { return *value_; }
    T ValueOr(T fallback) const { return value_ ? *value_ : std::move(fallback); }

private:
    ResultOf() = default;
    std::optional<T> value_;
    std::string message_;
};

} // namespace eng
