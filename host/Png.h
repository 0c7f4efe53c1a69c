#pragma once

#include <string>

#include "Paint.h"

namespace host {

// The path is UTF-8 on every platform.
bool writePng(const sim::Image& picture, const std::string& path);

}  // namespace host
