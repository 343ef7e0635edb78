#pragma once

#include <QPointF>
#include <QTransform>

namespace quaymark {

// A 4 x 4 transform in the platform's layer conventions: points are row vectors (x, y, z, 1)
// transformed as p' = p · M; "A then B" is A · B. m[row][column], m[3][0..2] the translation.
struct Transform3D {
    double m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

    static Transform3D identity() { return {}; }
    static Transform3D translation(double tx, double ty, double tz = 0);
    static Transform3D scale(double sx, double sy, double sz = 1);
    // About the axis (x, y, z), angle in radians; (0, 1, 0) gives m11 = cos, m13 = −sin.
    static Transform3D rotation(double angle, double x, double y, double z);
    // The identity with m34 = −1 / eyeDistance.
    static Transform3D perspective(double eyeDistance);

    // this then other.
    Transform3D concat(const Transform3D& other) const;
    // The translation, rotation or scale applied before this one.
    Transform3D translated(double tx, double ty, double tz = 0) const { return translation(tx, ty, tz).concat(*this); }
    Transform3D rotated(double angle, double x, double y, double z) const { return rotation(angle, x, y, z).concat(*this); }
    Transform3D scaled(double sx, double sy, double sz = 1) const { return scale(sx, sy, sz).concat(*this); }

    bool isIdentity(double tolerance = 0) const;
    // A point of the z = 0 plane, divided by its homogeneous coordinate.
    QPointF project(QPointF point) const;
    // The same projection of the z = 0 plane as a 2-D perspective transform.
    QTransform toQTransform() const;

    bool operator==(const Transform3D&) const = default;
};

} // namespace quaymark
