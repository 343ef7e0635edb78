#include "Foundation/Transform3D.hpp"

#include <cmath>

namespace quaymark {

Transform3D Transform3D::translation(double tx, double ty, double tz)
{
    Transform3D t;
    t.m[3][0] = tx;
    t.m[3][1] = ty;
    t.m[3][2] = tz;
    return t;
}

Transform3D Transform3D::scale(double sx, double sy, double sz)
{
    Transform3D t;
    t.m[0][0] = sx;
    t.m[1][1] = sy;
    t.m[2][2] = sz;
    return t;
}

Transform3D Transform3D::rotation(double angle, double x, double y, double z)
{
    const double length = std::sqrt(x * x + y * y + z * z);
    if (length == 0 || !std::isfinite(length))
        return {};
    x /= length;
    y /= length;
    z /= length;
    const double c = std::cos(angle), s = std::sin(angle), k = 1 - c;
    Transform3D t;
    t.m[0][0] = x * x * k + c;
    t.m[0][1] = x * y * k + z * s;
    t.m[0][2] = x * z * k - y * s;
    t.m[1][0] = y * x * k - z * s;
    t.m[1][1] = y * y * k + c;
    t.m[1][2] = y * z * k + x * s;
    t.m[2][0] = z * x * k + y * s;
    t.m[2][1] = z * y * k - x * s;
    t.m[2][2] = z * z * k + c;
    return t;
}

Transform3D Transform3D::perspective(double eyeDistance)
{
    Transform3D t;
    if (std::isfinite(eyeDistance) && eyeDistance != 0)
        t.m[2][3] = -1 / eyeDistance;
    return t;
}

Transform3D Transform3D::concat(const Transform3D& other) const
{
    Transform3D result;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            double sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += m[r][k] * other.m[k][c];
            result.m[r][c] = sum;
        }
    return result;
}

bool Transform3D::isIdentity(double tolerance) const
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (std::abs(m[r][c] - (r == c ? 1.0 : 0.0)) > tolerance)
                return false;
    return true;
}

QPointF Transform3D::project(QPointF p) const
{
    const double w = m[3][3] + p.x() * m[0][3] + p.y() * m[1][3];
    return {(m[3][0] + p.x() * m[0][0] + p.y() * m[1][0]) / w, (m[3][1] + p.x() * m[0][1] + p.y() * m[1][1]) / w};
}

QTransform Transform3D::toQTransform() const
{
    return QTransform(m[0][0], m[0][1], m[0][3], m[1][0], m[1][1], m[1][3], m[3][0], m[3][1], m[3][3]);
}

} // namespace quaymark
