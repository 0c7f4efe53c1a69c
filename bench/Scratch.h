#pragma once

// The benchmarks' files go to a private temporary folder, made on first use
// and removed when the program ends. In memory where the system has a memory
// file system: the disk's write-back of hundreds of megabytes would time the
// disk, not the host.

#include <string>

const std::string& scratch();
