#pragma once

#include <string>

#include "OutputFolder.h"
#include "Paint.h"

namespace host {

// Encodes the picture as an 8-bit RGB PNG, handing the bytes to `out` as
// they are made, so that no second copy of the picture is ever held. Every
// row is filtered against the one above it and compressed at zlib's fastest
// level: a frame is mostly rows of flat colour much like the row above. The
// same picture gives the same bytes on every run. Throws std::bad_alloc when
// zlib has no memory, and whatever `out` throws.
void writePng(const sim::Image& picture, const ByteWriter& out);

// The same PNG in memory: for a picture written to more than one file.
std::string pngOf(const sim::Image& picture);

}  // namespace host
