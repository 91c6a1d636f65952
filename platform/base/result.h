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

    Status status() const { return status_; }
    bool ok() const { return status_ == Status::Success; }
    bool failed() const { return status_ == Status::Failure; }
    bool pending() const { return status_ == Status::InProgress; }
    const std::string& message() const { return message_; }
    explicit operator bool() const { return ok(); }

private:
    Result(Status s, std::string m) : status_(s), message_(std::move(m)) {}
    Status status_;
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
    bool ok() const { return value_.has_value(); }
    explicit operator bool() const { return ok(); }
    const std::string& message() const { return message_; }
    T& value() & { return *value_; }
    const T& value() const& { return *value_; }
    T&& value() && { return std::move(*value_); }
    T* operator->() { return &*value_; }
    const T* operator->() const { return &*value_; }
    T& operator*() & { return *value_; }
    const T& operator*() const& { return *value_; }
    T value_or(T fallback) const { return value_ ? *value_ : std::move(fallback); }

private:
    ResultOf() = default;
    std::optional<T> value_;
    std::string message_;
};

} // namespace eng
