// Intrusive, thread-safe reference counting for the browser framework layer.
//
// Framework interfaces (clients, handlers, browsers, values, ...) derive
// virtually from RefCounted, so a class that implements several of them (a
// client that is also its own load and request handler) has one count.
// Objects start with a count of zero; the first RefPtr that takes them adds
// the first reference, and the last Release deletes them.
#ifndef QUORL_SHELL_FRAMEWORK_REF_COUNTED_H_
#define QUORL_SHELL_FRAMEWORK_REF_COUNTED_H_

#include <atomic>
#include <cstddef>
#include <functional>
#include <utility>

namespace quorl_authoring_tool_shell::framework {

class RefCounted {
 public:
  RefCounted(const RefCounted&) = delete;
  RefCounted& operator=(const RefCounted&) = delete;

  void AddRef() const { count_.fetch_add(1, std::memory_order_relaxed); }

  // Drops one reference; deletes the object and returns true when it was the last.
  bool Release() const {
    if (count_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
      delete this;
      return true;
    }
    return false;
  }

  bool HasOneRef() const { return count_.load(std::memory_order_acquire) == 1; }
  bool HasAtLeastOneRef() const { return count_.load(std::memory_order_acquire) > 0; }

 protected:
  RefCounted() = default;
  virtual ~RefCounted() = default;

 private:
  mutable std::atomic<int> count_{0};
};

// Holds one reference to a RefCounted object (or to nothing).
template <class T>
class RefPtr {
 public:
  RefPtr() = default;
  RefPtr(std::nullptr_t) {}
  RefPtr(T* p) : ptr_(p) {
    if (ptr_) ptr_->AddRef();
  }
  RefPtr(const RefPtr& other) : RefPtr(other.ptr_) {}
  RefPtr(RefPtr&& other) noexcept : ptr_(std::exchange(other.ptr_, nullptr)) {}
  template <class U>
  RefPtr(const RefPtr<U>& other) : RefPtr(other.get()) {}
  template <class U>
  RefPtr(RefPtr<U>&& other) noexcept : ptr_(other.Detach()) {}
  ~RefPtr() {
    if (ptr_) ptr_->Release();
  }

  RefPtr& operator=(T* p) {
    RefPtr(p).swap(*this);
    return *this;
  }
  RefPtr& operator=(const RefPtr& other) {
    RefPtr(other).swap(*this);
    return *this;
  }
  RefPtr& operator=(RefPtr&& other) noexcept {
    RefPtr(std::move(other)).swap(*this);
    return *this;
  }
  template <class U>
  RefPtr& operator=(const RefPtr<U>& other) {
    RefPtr(other).swap(*this);
    return *this;
  }
  RefPtr& operator=(std::nullptr_t) {
    reset();
    return *this;
  }

  T* get() const { return ptr_; }
  T* operator->() const { return ptr_; }
  T& operator*() const { return *ptr_; }
  explicit operator bool() const { return ptr_ != nullptr; }

  void reset() { RefPtr().swap(*this); }
  void swap(RefPtr& other) noexcept { std::swap(ptr_, other.ptr_); }

  // Gives up the held reference without releasing it.
  T* Detach() { return std::exchange(ptr_, nullptr); }

 private:
  T* ptr_ = nullptr;
};

template <class T, class U>
bool operator==(const RefPtr<T>& a, const RefPtr<U>& b) { return a.get() == b.get(); }
template <class T, class U>
bool operator==(const RefPtr<T>& a, const U* b) { return a.get() == b; }
template <class T>
bool operator==(const RefPtr<T>& a, std::nullptr_t) { return a.get() == nullptr; }

// Creates a T and hands it out already held.
template <class T, class... Args>
RefPtr<T> MakeRef(Args&&... args) {
  return RefPtr<T>(new T(std::forward<Args>(args)...));
}

}  // namespace quorl_authoring_tool_shell::framework

template <class T>
struct std::hash<quorl_authoring_tool_shell::framework::RefPtr<T>> {
  size_t operator()(const quorl_authoring_tool_shell::framework::RefPtr<T>& p) const {
    return std::hash<T*>()(p.get());
  }
};

#endif  // QUORL_SHELL_FRAMEWORK_REF_COUNTED_H_
