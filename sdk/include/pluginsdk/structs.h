#pragma once

// Plain value types that cross the host boundary by value.
struct Vector2 {
    int X = 0;
    int Y = 0;
};

struct Vector2F {
    float X = 0;
    float Y = 0;
};

// Components are fractions 0..1; the fourth is opacity.
struct LinearColor {
    float R = 0;
    float G = 0;
    float B = 0;
    float A = 0;
};
