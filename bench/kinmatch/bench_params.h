// The steering values every colour module benchmark matches with, native
// and Windows alike, so their figures compare: a hue turn, both ratios off
// 1, a mix below 1 and a gain above it, so no step of the kernel is skipped.
#pragma once
#include "kernels.h"

const MatchParams kParams = {23.7, 0.83, 1.12, 0.9, 1.05};
