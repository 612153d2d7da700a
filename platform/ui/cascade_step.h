#pragma once

namespace ql {

// How far each window of a cascade stands down and to the right of the one before.
constexpr int kCascadeStep = 30;

}  // namespace ql
