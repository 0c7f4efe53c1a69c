/*
 * Declares the handle through which a plugin registers console variables, finds them by name and
 * writes to the log; registering and finding both return a handle onto the variable.
 */
#pragma once

#include <cstdint>
#include <string>

#include "api.h"
#include "cvarwrapper.h"

// The host's console: variables and the log.
class SDK_API CVarManagerWrapper {
public:
    explicit CVarManagerWrapper(std::uintptr_t address = 0) : memory(address) {}

    CVarWrapper registerCvar(std::string name, std::string defaultValue, std::string description,
                             bool searchable, bool hasMin, float min, bool hasMax, float max,
                             bool saveToConfig);
    CVarWrapper getCvar(std::string name);
    void log(std::string text);

private:
    std::uintptr_t memory;
};
