// The failure of a file operation as a value: which file (its DOS name) and
// why (the OS's errno, or a reason of the system's own). A file operation
// returns it with its result (IoResult), and an open File keeps its own, so
// a failure is told under the name of the operation that failed, whatever
// ran after it.
//
//   IoResult<> r = delete_file("NEWS.BBS");
//   if (!r) std::cerr << r.failure().message() << "\n";  // "NEWS.BBS: ..."
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace kelpday {

// Why a file operation failed, for messages: "NAME: reason".
struct IoFailure {
  std::string name;             // the DOS name as the system formed it
  int err = 0;                  // errno, or 0 when the reason is in `detail`
  std::string detail;           // set when the reason is not an errno (ambiguous name)
  std::string message() const;  // "NAME: reason"
  std::string reason() const;   // the reason alone
};

// The outcome of a file operation: its value, or the failure that kept it
// from one. IoResult<> (no value) is success or a failure.
template <class T = void>
class IoResult {
 public:
  IoResult(T value) : v_(std::in_place_index<0>, std::move(value)) {}
  IoResult(IoFailure failure) : v_(std::in_place_index<1>, std::move(failure)) {}
  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }
  // Only when ok().
  const T& operator*() const { return std::get<0>(v_); }
  T& operator*() { return std::get<0>(v_); }
  const T* operator->() const { return &std::get<0>(v_); }
  // Only when !ok().
  const IoFailure& failure() const { return std::get<1>(v_); }

 private:
  std::variant<T, IoFailure> v_;
};

template <>
class IoResult<void> {
 public:
  IoResult() = default;  // success
  IoResult(IoFailure failure) : failure_(std::move(failure)), failed_(true) {}
  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  // Only when !ok().
  const IoFailure& failure() const { return failure_; }

 private:
  IoFailure failure_;
  bool failed_ = false;
};

}  // namespace kelpday
