#pragma once

// A growing array for code that the companion interpreter shares with the
// program, with the members of std::vector that such code needs, and a
// sort. Elements are default-constructed when room is made and moved into
// place by assignment, so they need both. The program's build can make one
// from a std::vector.

#include <stddef.h>

#include "support/lean/move.h"

#ifndef TALLYUP_LEAN
#include <vector>
#endif

namespace lean {

template <class T>
class List {
 public:
  List() = default;
  List(const List& other) { *this = other; }
  List(List&& other) noexcept { *this = Move(other); }
  ~List() { delete[] items_; }
#ifndef TALLYUP_LEAN
  template <class U>
  List(const std::vector<U>& items) {
    reserve(items.size());
    for (const U& item : items) push_back(T(item));
  }
#endif

  List& operator=(const List& other) {
    if (this == &other) return *this;
    clear();
    reserve(other.size_);
    for (const T& item : other) push_back(item);
    return *this;
  }
  List& operator=(List&& other) noexcept {
    if (this == &other) return *this;
    delete[] items_;
    items_ = other.items_;
    size_ = other.size_;
    capacity_ = other.capacity_;
    other.items_ = nullptr;
    other.size_ = 0;
    other.capacity_ = 0;
    return *this;
  }

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  T& operator[](size_t at) { return items_[at]; }
  const T& operator[](size_t at) const { return items_[at]; }
  T& front() { return items_[0]; }
  const T& front() const { return items_[0]; }
  T& back() { return items_[size_ - 1]; }
  const T& back() const { return items_[size_ - 1]; }
  T* begin() { return items_; }
  T* end() { return items_ + size_; }
  const T* begin() const { return items_; }
  const T* end() const { return items_ + size_; }

  void reserve(size_t capacity) {
    if (capacity <= capacity_) return;
    T* grown = new T[capacity];
    for (size_t i = 0; i < size_; ++i) grown[i] = Move(items_[i]);
    delete[] items_;
    items_ = grown;
    capacity_ = capacity;
  }
  void push_back(const T& item) {
    MakeRoom();
    items_[size_++] = item;
  }
  void push_back(T&& item) {
    MakeRoom();
    items_[size_++] = Move(item);
  }
  // The last element is given back as a fresh one, which frees what it held.
  void pop_back() { items_[--size_] = T(); }
  void clear() {
    while (size_ > 0) pop_back();
  }

  bool operator==(const List& other) const {
    if (size_ != other.size_) return false;
    for (size_t i = 0; i < size_; ++i) {
      if (!(items_[i] == other.items_[i])) return false;
    }
    return true;
  }

 private:
  void MakeRoom() {
    if (size_ == capacity_) reserve(capacity_ < 4 ? 8 : capacity_ * 2);
  }

  T* items_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

// Sorts by `less`, keeping equal elements in their order (a merge sort).
template <class T, class Less>
void Sort(List<T>& list, Less less) {
  const size_t n = list.size();
  if (n < 2) return;
  T* scratch = new T[n];
  T* from = list.begin();
  T* to = scratch;
  for (size_t width = 1; width < n; width *= 2) {
    for (size_t start = 0; start < n; start += 2 * width) {
      const size_t middle = start + width < n ? start + width : n;
      const size_t stop = start + 2 * width < n ? start + 2 * width : n;
      size_t left = start, right = middle, out = start;
      while (left < middle && right < stop) {
        to[out++] = less(from[right], from[left]) ? Move(from[right++]) : Move(from[left++]);
      }
      while (left < middle) to[out++] = Move(from[left++]);
      while (right < stop) to[out++] = Move(from[right++]);
    }
    Swap(from, to);
  }
  if (from != list.begin()) {
    for (size_t i = 0; i < n; ++i) list[i] = Move(from[i]);
  }
  delete[] scratch;
}

}  // namespace lean
