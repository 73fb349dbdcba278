// 64-bit FNV-1a over bytes: what the identity tests record to show that output stays the same
// bytes from one version of the code to the next.
#pragma once

#include <cstdint>
#include <vector>

namespace korvane::test {

inline uint64_t Fnv1a(const uint8_t* bytes, size_t size, uint64_t hash = 14695981039346656037ull) {
  for (size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
  return hash;
}

inline uint64_t Fnv1a(const std::vector<uint8_t>& bytes) {
  return Fnv1a(bytes.data(), bytes.size());
}

}  // namespace korvane::test
