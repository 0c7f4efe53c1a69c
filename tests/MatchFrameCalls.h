#pragma once

// The canvas calls of the plugin's frame at 1920x1080 in the tests' match:
// boost 33, 1:05 left, 2 to 1 for the player's blue team against orange.
// The plugin's tests expect exactly these; the rule checker's tests take
// them as a frame that breaks no rule.

#include <string>
#include <vector>

inline const std::vector<std::string> matchFrameCanvasCalls{
    "CanvasWrapper::GetSize -> 1920 1080",
    "CanvasWrapper::GetStringSize \"33\" 9 9 -> 108 72",
    "CanvasWrapper::SetPosition 1642 802",
    "CanvasWrapper::SetColor 150 90 40 200",
    "CanvasWrapper::FillBox 229 229",
    "CanvasWrapper::SetPosition 1695 873",
    "CanvasWrapper::SetColor 255 235 130 255",
    "CanvasWrapper::DrawString \"33\" 9 9",
    "CanvasWrapper::GetStringSize \"1:05\" 6 6 -> 144 48",
    "CanvasWrapper::SetPosition 821 0",
    "CanvasWrapper::SetColor 0 0 0 200",
    "CanvasWrapper::FillBox 279 89",
    "CanvasWrapper::SetPosition 888 20",
    "CanvasWrapper::SetColor 255 255 255 255",
    "CanvasWrapper::DrawString \"1:05\" 6 6",
    "CanvasWrapper::GetStringSize \"2\" 6 6 -> 36 48",
    "CanvasWrapper::SetPosition 721 0",
    "CanvasWrapper::SetColor 25 102 255 200",
    "CanvasWrapper::FillBox 100 89",
    "CanvasWrapper::SetPosition 753 20",
    "CanvasWrapper::SetColor 255 252 250 255",
    "CanvasWrapper::DrawString \"2\" 6 6",
    "CanvasWrapper::GetStringSize \"1\" 6 6 -> 36 48",
    "CanvasWrapper::SetPosition 1100 0",
    "CanvasWrapper::SetColor 255 127 51 200",
    "CanvasWrapper::FillBox 100 89",
    "CanvasWrapper::SetPosition 1132 20",
    "CanvasWrapper::SetColor 255 252 250 255",
    "CanvasWrapper::DrawString \"1\" 6 6",
};
