#pragma once

// The device attitude as a rotation matrix, elements by rows.
struct RotationMatrix {
  double m11 = 0.0, m12 = 0.0, m13 = 0.0;
  double m21 = 0.0, m22 = 0.0, m23 = 0.0;
  double m31 = 0.0, m32 = 0.0, m33 = 0.0;
};
