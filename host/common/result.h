// How every step of the host that can fail says so: a Result holds what the step made, or the
// one line that says why it failed, naming the file, the record and the field ("bad.gau:
// NeedleElement[1].rowCount: 0 rows"). A caller passes a failure on unchanged or adds where it
// happened; nothing of the host throws to report one.
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace host {

/// A failed step's reason, one line; turns into a Result of any kind.
struct Failure {
  std::string reason;
};

/// The failure of a step, with its reason: `return fail("...")`.
inline Failure fail(std::string reason) { return Failure{std::move(reason)}; }

template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : value_(std::move(value)) {}
  Result(Failure failure) : reason_(std::move(failure.reason)) {}

  bool ok() const { return value_.has_value(); }
  explicit operator bool() const { return ok(); }
  /// The reason of a failure; "" when the step succeeded.
  const std::string& reason() const { return reason_; }
  /// The failure itself, to pass on from a step of another kind.
  Failure failure() const { return Failure{reason_}; }

  T& operator*() { return *value_; }
  const T& operator*() const { return *value_; }
  T* operator->() { return &*value_; }
  const T* operator->() const { return &*value_; }
  T& value() { return *value_; }
  const T& value() const { return *value_; }

 private:
  std::optional<T> value_;
  std::string reason_;
};

/// A step that makes nothing: succeeded, or failed with its reason.
template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Failure failure) : failed_(true), reason_(std::move(failure.reason)) {}

  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  const std::string& reason() const { return reason_; }
  Failure failure() const { return Failure{reason_}; }

 private:
  bool failed_ = false;
  std::string reason_;
};

/// What a step that succeeds without a value returns.
inline Result<void> success() { return {}; }

}  // namespace host
