// What a screenshot of the game drawn at a scale tells: the designed picture back, and whether its
// text was drawn larger or only enlarged.
#pragma once

#include "harness/image.h"

namespace scaled_e2e {

// The designed picture back from a shot `scale` times as large: one pixel of each square.
e2e::Image Designed(const e2e::Image& shot, int scale);

// How many pixels of the two pictures differ; all of the larger one's when their sizes do.
int Differing(const e2e::Image& a, const e2e::Image& b);

// Expects (GoogleTest) `big`, a client area drawn at `scale`, to be `small`, the same client area
// drawn at 1, enlarged pixel for pixel outside the text and different inside it; and the Exit
// button's caption `scale` times as tall with fewer anti-aliased edge pixels to each ink pixel. The
// designed text enlarged would keep that proportion, a blurred one would raise it.
void ExpectEnlargedWithSharperText(const e2e::Image& big, const e2e::Image& small, int scale);

}  // namespace scaled_e2e
