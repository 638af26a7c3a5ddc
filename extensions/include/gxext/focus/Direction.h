#pragma once
// A directional input of keyboard or gamepad navigation (a stick or pad
// vector, y up) and its four-way code.
//
// Contract:
// - A vector inside its dead zone (radius² ≥ x² + y²) is the neutral value
//   Direction::none(): all fields 0, code None.
// - getDirectionCode: None below length 0.5; otherwise the dominant axis,
//   ties going to the horizontal one.
// - Two directions are equal when their x and y are equal.
// - splitOffset: an offset (y up) measured along a four-way code and across
//   it (across is unsigned); false, and both 0, for None.
namespace gx {
namespace extension {

class Direction {
public:
    enum Code { None = 0, Left = 1, Up = 2, Right = 4, Down = 8 };

    Direction() = default; // the neutral direction
    Direction(float x, float y, float deadZone);
    virtual ~Direction() = default;
    Direction(const Direction&) = default;
    Direction& operator=(const Direction&) = default;

    virtual Code getDirectionCode() const;
    // |angle − other| folded into [0, π].
    float angleDistance(float otherAngle) const;

    bool operator==(const Direction& o) const { return x == o.x && y == o.y; }
    bool operator!=(const Direction& o) const { return !(*this == o); }

    static const Direction& none();
    static bool splitOffset(Code code, float dx, float dy, float& along, float& across);

    float x = 0;
    float y = 0;
    float angle = 0;
    float length = 0;
};

} // namespace extension
} // namespace gx
