// core/result.h — a value or the failure text the page shows. Pure; any thread.
//
// `Failure` is its own type so that in Result<std::string> a value and a
// message never mix. Pass a failure on unchanged: `if (!r) return r.failure();`
#pragma once

#include <cstdlib>
#include <string>
#include <utility>
#include <variant>

namespace qv {

struct Failure {
  std::string message;
};

inline Failure fail(std::string message) { return Failure{std::move(message)}; }

struct Unit {};  // the value of a Result that carries nothing

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::move(value)) {}  // NOLINT: implicit on purpose
  Result(Failure failure) : v_(std::move(failure)) {}  // NOLINT

  explicit operator bool() const { return v_.index() == 0; }
  bool ok() const { return v_.index() == 0; }

  // Reading the wrong side is a bug: it aborts.
  T& value() & { return checked_value(); }
  const T& value() const& { return const_cast<Result*>(this)->checked_value(); }
  T&& value() && { return std::move(checked_value()); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  const Failure& failure() const {
    if (v_.index() != 1) std::abort();
    return std::get<1>(v_);
  }

 private:
  T& checked_value() {
    if (v_.index() != 0) std::abort();
    return std::get<0>(v_);
  }
  std::variant<T, Failure> v_;
};

}  // namespace qv
