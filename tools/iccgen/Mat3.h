#pragma once
#include <array>

namespace iccgen {

using Vec3 = std::array<double, 3>;

// 3x3 matrix, row-major: element (row i, column j) at m[3i + j]; y = M x gives
// y_i = sum over j of m[3i + j] x_j.
struct Mat3 {
    std::array<double, 9> m{};

    static Mat3 Identity();
    static Mat3 Diagonal(const Vec3& d);
    static Mat3 FromColumns(const Vec3& c0, const Vec3& c1, const Vec3& c2);

    double operator()(int row, int col) const { return m[3 * row + col]; }
    Vec3 Column(int col) const { return {m[col], m[3 + col], m[6 + col]}; }
    Vec3 Apply(const Vec3& v) const;
    Mat3 operator*(const Mat3& o) const;
    // Throws when the matrix is singular.
    Mat3 Inverse() const;
};

} // namespace iccgen
