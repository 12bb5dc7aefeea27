// Phys::VectorN: a float array of run-time length, the state and derivative
// vectors that the ODE solvers and the entity collections pass around.
//
// `m_storage` owns the elements; `m_elt` points at its first element (null
// while empty) and is re-pointed by every operation that may move the storage
// (resize, copy, move), so code that indexes `m_elt` directly stays valid.
// Indexing is not checked; `getSize` says how far it may go.
#pragma once

#include <vector>

namespace Phys {

struct VectorN {
  float* m_elt = nullptr;
  std::vector<float> m_storage;

  VectorN() = default;
  explicit VectorN(int n) { resize(n); }
  VectorN(const VectorN& other) : m_storage(other.m_storage) { repoint(); }
  VectorN(VectorN&& other) noexcept : m_storage(std::move(other.m_storage)) {
    repoint();
    other.repoint();
  }
  VectorN& operator=(const VectorN& other) {
    if (this != &other) {
      m_storage = other.m_storage;
      repoint();
    }
    return *this;
  }
  VectorN& operator=(VectorN&& other) noexcept {
    if (this != &other) {
      m_storage = std::move(other.m_storage);
      repoint();
      other.repoint();
    }
    return *this;
  }

  // New elements are 0.0; a negative size counts as 0.
  void resize(int n) {
    m_storage.resize(n > 0 ? static_cast<std::size_t>(n) : 0u, 0.0f);
    repoint();
  }
  int getSize() const { return static_cast<int>(m_storage.size()); }

  float& operator[](int i) { return m_elt[i]; }
  float operator[](int i) const { return m_elt[i]; }

 private:
  void repoint() { m_elt = m_storage.empty() ? nullptr : m_storage.data(); }
};

}  // namespace Phys
