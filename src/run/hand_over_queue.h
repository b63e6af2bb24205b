#ifndef QUORVANE_RUN_HAND_OVER_QUEUE_H_
#define QUORVANE_RUN_HAND_OVER_QUEUE_H_

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <utility>

namespace quorvane {

// Items handed from one thread to another, in order. With a capacity, the
// producer waits while that many items wait, which bounds the memory held.
template <typename T>
class HandOverQueue {
 public:
  explicit HandOverQueue(std::size_t capacity = 0) : capacity_(capacity) {}

  // Returns false, dropping `item`, once the consumer has abandoned the queue.
  bool Push(T item) {
    std::unique_lock<std::mutex> lock(mutex_);
    room_.wait(lock, [this] { return abandoned_ || capacity_ == 0 || items_.size() < capacity_; });
    if (abandoned_) return false;
    items_.push_back(std::move(item));
    lock.unlock();
    ready_.notify_one();
    return true;
  }

  // The producer's end: no more items will come. With `error`, the
  // consumer gets it, thrown from Pop, once it has taken the items before it.
  void Close(std::exception_ptr error = nullptr) {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      closed_ = true;
      error_ = error;
    }
    ready_.notify_all();
  }

  // The consumer's end: it takes no more items, and a waiting producer returns.
  void Abandon() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      abandoned_ = true;
      items_.clear();
    }
    room_.notify_all();
  }

  // The next item if one is waiting; never waits.
  std::optional<T> TryPop() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (items_.empty()) return std::nullopt;
    return TakeFront(lock);
  }

  // The next item, or nothing once the queue is closed and empty.
  std::optional<T> Pop() {
    std::unique_lock<std::mutex> lock(mutex_);
    ready_.wait(lock, [this] { return closed_ || !items_.empty(); });
    if (items_.empty() && error_) std::rethrow_exception(error_);
    if (items_.empty()) return std::nullopt;
    return TakeFront(lock);
  }

 private:
  // Requires an item; lets the lock go before waking a waiting producer.
  T TakeFront(std::unique_lock<std::mutex>& lock) {
    T item = std::move(items_.front());
    items_.pop_front();
    lock.unlock();
    room_.notify_one();
    return item;
  }

  const std::size_t capacity_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::condition_variable room_;
  std::deque<T> items_;
  bool closed_ = false;
  bool abandoned_ = false;
  std::exception_ptr error_;
};

}  // namespace quorvane

#endif  // QUORVANE_RUN_HAND_OVER_QUEUE_H_
