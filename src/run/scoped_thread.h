#ifndef QUORVANE_RUN_SCOPED_THREAD_H_
#define QUORVANE_RUN_SCOPED_THREAD_H_

#include <exception>
#include <functional>
#include <system_error>
#include <thread>
#include <utility>

#include "errors/generation_error.h"

namespace quorvane {

// A second thread that never outlives the scope that starts it, whatever
// the order of that scope's declarations. Join waits for the thread and
// rethrows the work's error. The destructor waits too but drops the error,
// so that a scope left by an exception leaves no thread running on its
// state. Declare it after the state the work uses. A thread the system
// cannot start throws ThreadNotStartedError, and the work never runs.
class ScopedThread {
 public:
  explicit ScopedThread(std::function<void()> work)
      : thread_(Start([this, work = std::move(work)] {
          try {
            work();
          } catch (...) {
            error_ = std::current_exception();
          }
        })) {}
  ~ScopedThread() { Wait(); }
  ScopedThread(const ScopedThread&) = delete;
  ScopedThread& operator=(const ScopedThread&) = delete;

  void Join() {
    Wait();
    if (error_) std::rethrow_exception(error_);
  }

 private:
  static std::thread Start(std::function<void()> body) {
    try {
      return std::thread(std::move(body));
    } catch (const std::system_error& error) {
      throw ThreadNotStartedError(error.code());
    }
  }

  void Wait() noexcept {
    if (thread_.joinable()) thread_.join();
  }

  std::exception_ptr error_;
  std::thread thread_;  // last: the work starts once the rest is set
};

}  // namespace quorvane

#endif  // QUORVANE_RUN_SCOPED_THREAD_H_
