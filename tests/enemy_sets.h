// An enemy's three sprite sets, each four quarter arrays (top left, top
// right, bottom left, bottom right) indexed by the enemy's number.
#pragma once

#include <array>

#include "playfield/form_model.h"

namespace zorbin::testing {

using Quarters = std::array<Image, 4> Controls::*;
using Set = std::array<Quarters, 4>;
inline constexpr Set kVih = {&Controls::Imgvih1, &Controls::Imgvih2, &Controls::Imgvih3,
                             &Controls::Imgvih4};  // walking
inline constexpr Set kPvih = {&Controls::Imgpvih1, &Controls::Imgpvih2, &Controls::Imgpvih3,
                              &Controls::Imgpvih4};  // upright
inline constexpr Set kOvih = {&Controls::Imgovih1, &Controls::Imgovih2, &Controls::Imgovih3,
                              &Controls::Imgovih4};  // flattened

}  // namespace zorbin::testing
