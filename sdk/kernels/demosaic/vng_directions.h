// What VNG sees in each of the eight directions from a site.
//
// The formulas hold for single samples and for vectors alike, so this file is included in the namespace of the plain
// form and in that of each instruction set. They provide `Distance`, `Halve` and `Quarter` for their kind of number.
// `s(down, right)` is a sample relative to the site.

/// The gradient in one direction, and the colours estimated from there.
template <typename Number>
struct Direction {
  Number gradient;
  Number rowColor;  ///< The colour of the red or blue sites of this row.
  Number green;
  Number otherColor;
};

/// Looks `dy` rows down or `dx` columns to the right; the other of the two is 0.
template <bool kAtGreen, int dy, int dx, typename Window>
HWY_INLINE auto LookStraight(const Window& s) {
  using Number = decltype(s(0, 0));
  // The lines of samples that run through the site and on either side of it, `steps` ahead.
  const auto ahead = [&](int steps) ORVEX_INLINE_LAMBDA { return s(steps * dy, steps * dx); };
  const auto left = [&](int steps) ORVEX_INLINE_LAMBDA { return s(steps * dy - dx, steps * dx - dy); };
  const auto right = [&](int steps) ORVEX_INLINE_LAMBDA { return s(steps * dy + dx, steps * dx + dy); };

  const Number gradient = Distance(ahead(1), ahead(-1)) + Distance(ahead(2), ahead(0)) +
                          Halve(Distance(left(1), left(-1))) + Halve(Distance(right(1), right(-1))) +
                          Halve(Distance(left(2), left(0))) + Halve(Distance(right(2), right(0)));
  const Number own = Halve(ahead(0) + ahead(2));
  if constexpr (kAtGreen) {
    const Number beside = Quarter(left(0) + left(2) + right(0) + right(2));
    return dy == 0 ? Direction<Number>{gradient, ahead(1), own, beside}
                   : Direction<Number>{gradient, beside, own, ahead(1)};
  } else {
    return Direction<Number>{gradient, own, ahead(1), Halve(left(1) + right(1))};
  }
}

/// Looks `dy` rows down and `dx` columns to the right.
template <bool kAtGreen, int dy, int dx, typename Window>
HWY_INLINE auto LookDiagonally(const Window& s) {
  using Number = decltype(s(0, 0));
  // Every diagonal is the mirror image of the one down and to the right.
  const auto m = [&](int down, int right) ORVEX_INLINE_LAMBDA { return s(down * dy, right * dx); };

  const Number along = Distance(m(1, 1), m(-1, -1)) + Distance(m(2, 2), m(0, 0));
  if constexpr (kAtGreen) {
    return Direction<Number>{along + Distance(m(2, 1), m(0, -1)) + Distance(m(1, 2), m(-1, 0)),
                             Halve(m(0, 1) + m(2, 1)), m(1, 1), Halve(m(1, 0) + m(1, 2))};
  } else {
    const Number beside = Halve(Distance(m(2, 1), m(1, 0))) + Halve(Distance(m(1, 2), m(0, 1))) +
                          Halve(Distance(m(0, 1), m(-1, 0))) + Halve(Distance(m(1, 0), m(0, -1)));
    return Direction<Number>{along + beside, Halve(m(0, 0) + m(2, 2)), Quarter(m(0, 1) + m(1, 2) + m(2, 1) + m(1, 0)),
                             m(1, 1)};
  }
}

template <bool kAtGreen, typename Window>
HWY_INLINE auto LookAround(const Window& s) {
  return std::array{LookStraight<kAtGreen, -1, 0>(s),    LookStraight<kAtGreen, 1, 0>(s),
                    LookStraight<kAtGreen, 0, -1>(s),    LookStraight<kAtGreen, 0, 1>(s),
                    LookDiagonally<kAtGreen, -1, -1>(s), LookDiagonally<kAtGreen, -1, 1>(s),
                    LookDiagonally<kAtGreen, 1, -1>(s),  LookDiagonally<kAtGreen, 1, 1>(s)};
}
