// Drawing a chart with cairo and writing it as a PNG picture.
#pragma once

#include <cstdint>
#include <string>

#include "tools/plotmira/chart_params.h"

typedef struct _cairo cairo_t;

namespace plotmira {

// Colours of the series, in turn (0xRRGGBB).
inline constexpr uint32_t kPalette[] = {0x3366CC, 0xDC3912, 0xFF9900, 0x109618, 0x990099,
                                        0x0099C6, 0xDD4477, 0x66AA00, 0xB82E2E, 0x316395};

// Draws the chart on a white w x h area of the context.
void DrawChart(cairo_t* cr, const ChartParameters& chart);
// Draws the chart and writes the PNG file named in the parameters; false
// with the reason.
bool WriteChart(const ChartParameters& chart, std::string* error);

}  // namespace plotmira
