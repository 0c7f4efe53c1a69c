#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "api.h"

// A handle onto one console variable of the host.
class SDK_API CVarWrapper {
public:
    explicit CVarWrapper(std::uintptr_t address = 0) : memory(address) {}

    // From now on the host keeps *flag equal to getBoolValue().
    void bindTo(std::shared_ptr<bool> flag);
    // Runs after every change, with the previous text.
    void addOnValueChanged(std::function<void(std::string oldValue, CVarWrapper cvar)> callback);
    bool getBoolValue() const;
    int getIntValue() const;
    void setValue(int value);

private:
    std::uintptr_t memory;
};
