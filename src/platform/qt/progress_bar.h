#pragma once
// Progress bars fed with 64-bit counts: never Qt's busy indicator for a zero range,
// never a value lost past the int range, and a position past the end shows full.
#include <cstdint>

class QProgressBar;

void set_progress(QProgressBar* bar, int64_t position, int64_t maximum);
// The bar full, whatever its range.
void fill_progress(QProgressBar* bar);
