#pragma once

#include "Paint.h"

namespace host {

// A small copy of the picture that fits within WIDTH x HEIGHT: its sides in
// the picture's proportion, at least a pixel, never larger than the
// picture's; each of its pixels the mean of those it covers, in integers, so
// that every machine makes the same one.
sim::Image thumbnailOf(const sim::Image& picture, int width, int height);

}  // namespace host
