// The chart parameter file: lines ended by CR LF (LF alone is taken too),
// code page 1251:
//   ДИАГРАММА.ИМЯФАЙЛА= "picture file";
//   ДИАГРАММА.ВЫСОТА= height in pixels;
//   ДИАГРАММА.ШИРИНА= width in pixels;
//   ДИАГРАММА.ТИП= dotted|bubble|line|ranges|bar|columns|circle|tor|pyramid|candlestick;  (optional)
// and then the chart data: items separated by ';' or line breaks, each
// "label = n1, n2, ..." or only the numbers (blanks or commas between
// them, '.' before decimals).
#pragma once

#include <string>
#include <vector>

namespace plotmira {

struct ChartItem {
    std::string label;  // code page 1251
    std::vector<double> values;
};

struct ChartParameters {
    std::string pictureFile;  // code page 1251
    int height = 0;
    int width = 0;
    std::string type;  // empty: columns
    std::vector<ChartItem> items;
};

// The largest picture side the program draws.
inline constexpr int kMaxSide = 8192;

// False with the reason when the file name is missing or a size is not a
// number from 1 to kMaxSide.
bool ParseChartParameters(const std::string& text, ChartParameters* out, std::string* error);
std::vector<ChartItem> ParseChartData(const std::string& text);

}  // namespace plotmira
