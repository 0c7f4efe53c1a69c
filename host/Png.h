#pragma once

#include <string>

#include "Paint.h"

namespace host {

bool writePng(const sim::Image& picture, const std::string& path);

}  // namespace host
