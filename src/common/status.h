// Errors as values: success, or a kind and a message meant for the user.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace trackwise {

class Status {
 public:
  enum class Code {
    kOk,
    kNotFound,    // a file, table, field or row that is not there
    kInvalid,     // input that cannot be used (bad file, bad argument)
    kIo,          // the operating system refused a read or write
    kBusy,        // another process holds the file locked
    kConstraint,  // the catalogue refused a row (length, required field, duplicate ID)
    kReadOnly,    // the file cannot be written
  };

  Status() = default;
  static Status Ok() { return Status(); }
  static Status Error(Code code, std::string message) { return Status(code, std::move(message)); }

  bool ok() const { return code_ == Code::kOk; }
  Code code() const { return code_; }
  const std::string& message() const { return message_; }

 private:
  Status(Code code, std::string message) : code_(code), message_(std::move(message)) {}
  Code code_ = Code::kOk;
  std::string message_;
};

// A value or the Status that explains why there is none.
template <class T>
class Result {
 public:
  Result(T value) : value_(std::move(value)) {}  // NOLINT: implicit by design
  Result(Status status) : status_(std::move(status)) {}  // NOLINT

  bool ok() const { return value_.has_value(); }
  const Status& status() const { return status_; }
  T& value() { return *value_; }
  const T& value() const { return *value_; }
  T& operator*() { return *value_; }
  T* operator->() { return &*value_; }
  const T& operator*() const { return *value_; }
  const T* operator->() const { return &*value_; }

 private:
  std::optional<T> value_;
  Status status_;
};

}  // namespace trackwise
