#pragma once

// Moving without the standard library's <utility>: the companion
// interpreter is built with the C++ language alone.

namespace lean {

template <class T>
struct WithoutReference {
  using Type = T;
};
template <class T>
struct WithoutReference<T&> {
  using Type = T;
};
template <class T>
struct WithoutReference<T&&> {
  using Type = T;
};

template <class T>
constexpr typename WithoutReference<T>::Type&& Move(T&& value) noexcept {
  return static_cast<typename WithoutReference<T>::Type&&>(value);
}

template <class T>
void Swap(T& a, T& b) {
  T held = Move(a);
  a = Move(b);
  b = Move(held);
}

}  // namespace lean
