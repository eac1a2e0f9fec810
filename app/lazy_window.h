// A tool window built the first time it is used: start-up builds none of the hidden windows,
// and each costs its construction only when shown (or otherwise reached) for the first time.
#pragma once
#include <functional>
#include <utility>
#include <vector>

namespace vorbel {

template <class T>
class TLazyWindow {
 public:
  // make builds the window (its parent owns it).
  void SetMaker(std::function<T*()> make) { make_ = std::move(make); }
  // Whether it has been built, without building it.
  bool Built() const { return w_ != nullptr; }
  // Runs f on the window once it is built (at once when it is).
  void WhenBuilt(std::function<void(T*)> f) {
    if (w_) f(w_);
    else whenBuilt_.push_back(std::move(f));
  }
  T* get() const {
    if (!w_ && make_) {
      w_ = make_();
      for (auto& f : whenBuilt_) f(w_);
      whenBuilt_.clear();
    }
    return w_;
  }
  operator T*() const { return get(); }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }

 private:
  std::function<T*()> make_;
  mutable T* w_ = nullptr;
  mutable std::vector<std::function<void(T*)>> whenBuilt_;
};

}  // namespace vorbel
