#include "image/block_exact_fit.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "image/block_compress.h"

namespace korvane {

namespace {

constexpr int kChannelBits[3] = {5, 6, 5};

int Widen(int q, int bits) {
  return bits == 5 ? (q << 3 | q >> 2) : (q << 2 | q >> 4);
}

// The stored value that widens to exactly v, or -1.
int Narrow(int v, int bits) {
  const int q = v >> (8 - bits);
  return Widen(q, bits) == v ? q : -1;
}

// What slot (0 and 1 the ends, 2 and 3 between them) decodes to from the widened ends a, b.
int SlotValue(int slot, int a, int b, bool four) {
  switch (slot) {
    case 0:
      return a;
    case 1:
      return b;
    case 2:
      return four ? (2 * a + b) / 3 : (a + b) / 2;
    default:
      return (a + 2 * b) / 3;
  }
}

// The widened second ends b that give v in slot (2 or 3) with first end a: lo..hi.
void SecondEndRange(int slot, int a, int v, bool four, int& lo, int& hi) {
  if (!four) {
    lo = 2 * v - a, hi = lo + 1;
  } else if (slot == 2) {
    lo = 3 * v - 2 * a, hi = lo + 2;
  } else {
    lo = (3 * v - a + 1) / 2, hi = (3 * v + 2 - a) / 2;
  }
}

// For each value, the first ends (by first end, then second) that give it in slot (2 or 3)
// alone; -1 where none does.
const std::array<std::array<int8_t, 2>, 256>& FlatPairs(bool four, int slot, int bits) {
  static const auto tables = [] {
    std::array<std::array<std::array<std::array<int8_t, 2>, 256>, 2>, 3> out{};
    for (int table = 0; table < 3; ++table)
      for (int b5 = 0; b5 < 2; ++b5) {
        const bool inFour = table < 2;
        const int inSlot = table == 1 ? 3 : 2, width = b5 ? 6 : 5, top = (1 << width) - 1;
        for (auto& pair : out[table][b5]) pair = {-1, -1};
        for (int e0 = 0; e0 <= top; ++e0)
          for (int e1 = 0; e1 <= top; ++e1) {
            auto& pair = out[table][b5][static_cast<size_t>(
                SlotValue(inSlot, Widen(e0, width), Widen(e1, width), inFour))];
            if (pair[0] < 0) pair = {static_cast<int8_t>(e0), static_cast<int8_t>(e1)};
          }
      }
    return out;
  }();
  return tables[four ? (slot == 3 ? 1 : 0) : 2][bits == 6 ? 1 : 0];
}

// Stored ends q0, q1 of one channel giving value v[k] in slot[k] for each of n colours.
bool SolveChannel(const int* v, const int* slot, int n, int bits, bool four, int& q0, int& q1) {
  int known[2] = {-1, -1};
  for (int k = 0; k < n; ++k) {
    if (slot[k] > 1) continue;
    const int q = Narrow(v[k], bits);
    if (q < 0 || (known[slot[k]] >= 0 && known[slot[k]] != q)) return false;
    known[slot[k]] = q;
  }
  auto fits = [&](int e0, int e1) {
    const int a = Widen(e0, bits), b = Widen(e1, bits);
    for (int k = 0; k < n; ++k)
      if (SlotValue(slot[k], a, b, four) != v[k]) return false;
    q0 = e0, q1 = e1;
    return true;
  };
  const int top = (1 << bits) - 1;
  if (known[0] >= 0 && known[1] >= 0) return fits(known[0], known[1]);
  if (known[0] >= 0 || known[1] >= 0) {
    const int fixed = std::max(known[0], known[1]);
    auto tryPair = [&](int other) {
      return known[0] >= 0 ? fits(fixed, other) : fits(other, fixed);
    };
    // A colour between the ends leaves the free end a few values; none, and the free end is
    // the other's, so a block of one colour gets equal ends.
    for (int k = 0; k < n; ++k) {
      if (slot[k] < 2) continue;
      // Seen from the second end, the slots between run the other way.
      const int mirrored = known[0] >= 0 || !four ? slot[k] : 5 - slot[k];
      int lo, hi;
      SecondEndRange(mirrored, Widen(fixed, bits), v[k], four, lo, hi);
      for (int b = std::max(lo, 0); b <= std::min(hi, 255); ++b) {
        const int other = Narrow(b, bits);
        if (other >= 0 && tryPair(other)) return true;
      }
      return false;
    }
    return tryPair(fixed);
  }
  // Both colours between the ends: the ends lie within a step of 2*v2 - v3 and 2*v3 - v2.
  if (four && n == 2) {
    const int v2 = slot[0] == 2 ? v[0] : v[1], v3 = slot[0] == 2 ? v[1] : v[0];
    for (int a = 2 * v2 - v3 - 2; a <= 2 * v2 - v3 + 2; ++a)
      for (int b = 2 * v3 - v2 - 2; b <= 2 * v3 - v2 + 2; ++b) {
        const int e0 = a < 0 || a > 255 ? -1 : Narrow(a, bits);
        const int e1 = b < 0 || b > 255 ? -1 : Narrow(b, bits);
        if (e0 >= 0 && e1 >= 0 && fits(e0, e1)) return true;
      }
    return false;
  }
  // One colour between the ends: each first end, and the few second ends that give it; for a
  // block of that colour alone, the first pair found is kept for each value.
  if (n == 1) {
    const std::array<int8_t, 2>& pair = FlatPairs(four, slot[0], bits)[static_cast<size_t>(v[0])];
    return pair[0] >= 0 && fits(pair[0], pair[1]);
  }
  for (int e0 = 0; e0 <= top; ++e0) {
    int lo, hi;
    SecondEndRange(slot[0], Widen(e0, bits), v[0], four, lo, hi);
    for (int b = std::max(lo, 0); b <= std::min(hi, 255); ++b) {
      const int e1 = Narrow(b, bits);
      if (e1 >= 0 && fits(e0, e1)) return true;
    }
  }
  return false;
}

using Slots = std::array<int, 4>;

// Every way of giving count colours distinct slots of a block (four slots, or three), less
// the mirror images: swapping the ends mirrors the slots (0 and 1, and 2 and 3 of four), so
// the first colour at an end or at the first slot between them covers every block.
const std::vector<Slots>& Assignments(bool four, int count) {
  static const auto table = [] {
    std::array<std::array<std::vector<Slots>, 5>, 2> out;
    for (int mode = 0; mode < 2; ++mode) {
      const int slots = mode == 0 ? 4 : 3;
      for (int n = 1; n <= 4; ++n) {
        int tuples = 1;
        for (int k = 0; k < n; ++k) tuples *= slots;
        for (int t = 0; t < tuples; ++t) {
          Slots slot{};
          bool used[4] = {false, false, false, false}, distinct = true;
          for (int k = 0, rest = t; k < n; ++k, rest /= slots) {
            slot[static_cast<size_t>(k)] = rest % slots;
            distinct = distinct && !used[rest % slots];
            used[rest % slots] = true;
          }
          if (distinct && (slot[0] == 0 || slot[0] == 2)) out[mode][n].push_back(slot);
        }
      }
    }
    return out;
  }();
  return table[four ? 0 : 1][static_cast<size_t>(count)];
}

bool SameColours(const uint8_t* block, bool fourAlways, const uint8_t* rgba,
                 const bool* transparent) {
  uint8_t decoded[64];
  DecodeDxtColourBlock(block, fourAlways, decoded, 16);
  for (int i = 0; i < 16; ++i)
    if (!transparent[i] && std::memcmp(decoded + 4 * i, rgba + 4 * i, 3) != 0) return false;
  return true;
}

// hideClear: the colours of DXT5 pixels of alpha 0, which show nothing, are not fitted.
bool FitColours(const uint8_t* rgba, bool fourAlways, bool hideClear, uint8_t* out) {
  int colours[4][3];
  int count = 0, colourOf[16];
  bool transparent[16], anyTransparent = false;
  for (int i = 0; i < 16; ++i) {
    const uint8_t* p = rgba + 4 * i;
    transparent[i] = fourAlways ? hideClear && p[3] == 0 : p[3] < 128;
    colourOf[i] = -1;
    if (transparent[i]) {
      anyTransparent = true;
      continue;
    }
    for (int k = 0; k < count && colourOf[i] < 0; ++k)
      if (colours[k][0] == p[0] && colours[k][1] == p[1] && colours[k][2] == p[2]) colourOf[i] = k;
    if (colourOf[i] >= 0) continue;
    if (count == 4) return false;
    colours[count][0] = p[0], colours[count][1] = p[1], colours[count][2] = p[2];
    colourOf[i] = count++;
  }
  if (count == 0) count = 1, colours[0][0] = colours[0][1] = colours[0][2] = 0;
  // Four colours first; DXT1 then has three, the fourth being transparent.
  for (const bool four : {true, false}) {
    if ((four && anyTransparent && !fourAlways) || (!four && fourAlways)) continue;
    for (const Slots& slot : Assignments(four, count)) {
      int q[2][3];
      bool solved = true;
      for (int ch = 0; ch < 3 && solved; ++ch) {
        int v[4];
        for (int k = 0; k < count; ++k) v[k] = colours[k][ch];
        solved = SolveChannel(v, slot.data(), count, kChannelBits[ch], four, q[0][ch], q[1][ch]);
      }
      if (!solved) continue;
      int c[2];
      for (int e = 0; e < 2; ++e) c[e] = q[e][0] << 11 | q[e][1] << 5 | q[e][2];
      // Four colours need the first end the greater, three the smaller (or equal).
      const bool swap = four ? c[0] < c[1] : c[0] > c[1];
      if (swap) std::swap(c[0], c[1]);
      uint8_t block[8] = {static_cast<uint8_t>(c[0]), static_cast<uint8_t>(c[0] >> 8),
                          static_cast<uint8_t>(c[1]), static_cast<uint8_t>(c[1] >> 8)};
      for (int i = 0; i < 16; ++i) {
        int index = transparent[i] ? (fourAlways ? 0 : 3) : slot[static_cast<size_t>(colourOf[i])];
        if (swap && !transparent[i]) index = index < 2 ? 1 - index : four ? 5 - index : index;
        block[4 + i / 4] |= static_cast<uint8_t>(index << (2 * (i % 4)));
      }
      if (!SameColours(block, fourAlways, rgba, transparent)) continue;
      std::memcpy(out, block, 8);
      return true;
    }
  }
  return false;
}

}  // namespace

bool FitColourBlockExactly(const uint8_t* rgba, bool fourAlways, uint8_t* out) {
  if (FitColours(rgba, fourAlways, false, out)) return true;
  // What a clear pixel holds is never seen: the pixels that show alone may fit.
  bool clear = false;
  for (int i = 0; i < 16 && fourAlways; ++i) clear = clear || rgba[4 * i + 3] == 0;
  return clear && FitColours(rgba, fourAlways, true, out);
}

bool FitAlphaBlockExactly(const uint8_t* rgba, uint8_t* out) {
  int alpha[16];
  for (int i = 0; i < 16; ++i) alpha[i] = rgba[4 * i + 3];
  auto tryEnds = [&](int a0, int a1) {
    if (a0 < 0 || a0 > 255 || a1 < 0 || a1 > 255) return false;
    // The eight values these ends give: a block whose first eight pixels take indices 0..7.
    const uint8_t probe[8] = {static_cast<uint8_t>(a0), static_cast<uint8_t>(a1), 0x88, 0xC6, 0xFA};
    uint8_t values[16];
    DecodeDxt5AlphaBlock(probe, values);
    uint64_t bits = 0;
    for (int i = 0; i < 16; ++i) {
      const uint8_t* at = std::find(values, values + 8, alpha[i]);
      if (at == values + 8) return false;
      bits |= static_cast<uint64_t>(at - values) << (3 * i);
    }
    out[0] = static_cast<uint8_t>(a0);
    out[1] = static_cast<uint8_t>(a1);
    for (int b = 0; b < 6; ++b) out[2 + b] = static_cast<uint8_t>(bits >> (8 * b));
    return true;
  };
  const int lo = *std::min_element(alpha, alpha + 16), hi = *std::max_element(alpha, alpha + 16);
  // The values between 0 and 255, which six-value blocks interpolate.
  int innerLo = 256, innerHi = -1;
  for (int a : alpha)
    if (a != 0 && a != 255) innerLo = std::min(innerLo, a), innerHi = std::max(innerHi, a);
  if (hi > lo ? tryEnds(hi, lo) : tryEnds(lo, lo)) return true;
  if (innerHi >= 0 && tryEnds(innerLo, innerHi)) return true;
  // Ends no pixel takes: the extremes placed at each pair of positions along the ramp (in
  // sevenths from the first end down, or fifths up), the ends solved and tried a little
  // either way.
  for (const bool eight : {true, false}) {
    const int steps = eight ? 7 : 5;
    const int from = eight ? hi : innerLo, to = eight ? lo : innerHi;
    if (to < 0 || from == to) continue;
    for (int p = 0; p < steps; ++p)
      for (int r = p + 1; r <= steps; ++r) {
        const double d = static_cast<double>(to - from) * steps / (r - p);
        const int a0 = static_cast<int>(from - d * p / steps + 0.5);
        const int a1 = static_cast<int>(a0 + d + 0.5);
        for (int d0 = -3; d0 <= 3; ++d0)
          for (int d1 = -3; d1 <= 3; ++d1) {
            const int e0 = a0 + d0, e1 = a1 + d1;
            if ((eight ? e0 > e1 : e0 <= e1) && tryEnds(e0, e1)) return true;
          }
      }
  }
  return false;
}

}  // namespace korvane
