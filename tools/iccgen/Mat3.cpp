#include "Mat3.h"

#include <cmath>
#include <stdexcept>

namespace iccgen {

Mat3 Mat3::Identity() { return Diagonal({1.0, 1.0, 1.0}); }

Mat3 Mat3::Diagonal(const Vec3& d)
{
    Mat3 r;
    r.m = {d[0], 0, 0, 0, d[1], 0, 0, 0, d[2]};
    return r;
}

Mat3 Mat3::FromColumns(const Vec3& c0, const Vec3& c1, const Vec3& c2)
{
    Mat3 r;
    r.m = {c0[0], c1[0], c2[0], c0[1], c1[1], c2[1], c0[2], c1[2], c2[2]};
    return r;
}

Vec3 Mat3::Apply(const Vec3& v) const
{
    return {m[0] * v[0] + m[1] * v[1] + m[2] * v[2],
            m[3] * v[0] + m[4] * v[1] + m[5] * v[2],
            m[6] * v[0] + m[7] * v[1] + m[8] * v[2]};
}

Mat3 Mat3::operator*(const Mat3& o) const
{
    Mat3 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.m[3 * i + j] = m[3 * i] * o.m[j] + m[3 * i + 1] * o.m[3 + j] + m[3 * i + 2] * o.m[6 + j];
    return r;
}

Mat3 Mat3::Inverse() const
{
    const double a = m[0], b = m[1], c = m[2], d = m[3], e = m[4], f = m[5], g = m[6], h = m[7], k = m[8];
    const double det = a * (e * k - f * h) - b * (d * k - f * g) + c * (d * h - e * g);
    if (std::fabs(det) < 1e-12)
        throw std::domain_error("singular matrix");
    Mat3 r;
    r.m = {(e * k - f * h) / det, (c * h - b * k) / det, (b * f - c * e) / det,
           (f * g - d * k) / det, (a * k - c * g) / det, (c * d - a * f) / det,
           (d * h - e * g) / det, (b * g - a * h) / det, (a * e - b * d) / det};
    return r;
}

} // namespace iccgen
