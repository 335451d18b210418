#pragma once

// How a sheet panel looks: the radius of its top corners and the gap above its content.
struct SheetPresentationOptions {
  double cornerRadius = 23;
  double contentInset = 0;
};
