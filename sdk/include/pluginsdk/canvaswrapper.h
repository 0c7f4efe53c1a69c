#pragma once

#include <cstdint>
#include <string>

#include "api.h"
#include "structs.h"

// The surface a drawable paints on during one frame. Boxes and texts go at
// the last position set, in the last colour set.
class SDK_API CanvasWrapper {
public:
    explicit CanvasWrapper(std::uintptr_t address = 0) : memory(address) {}

    Vector2 GetSize() const;
    // The exact area DrawString covers for the same text and scales.
    Vector2F GetStringSize(std::string text, float xScale, float yScale) const;
    void SetPosition(Vector2 position);
    void SetColor(char red, char green, char blue, char opacity);
    void FillBox(Vector2 size);
    void DrawString(std::string text, float xScale, float yScale);

private:
    std::uintptr_t memory;
};
