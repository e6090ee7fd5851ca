// plotmira PARAMETER-FILE: draws the chart the parameter file describes into
// the picture file it names (PNG). Exit codes: 0 drawn, 1 wrong use, 2 the
// parameter file cannot be read, 3 its contents are wrong, 4 the picture
// cannot be written.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "tools/plotmira/chart_draw.h"
#include "tools/plotmira/chart_params.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: plotmira PARAMETER-FILE\n");
        return 1;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "plotmira: cannot read %s\n", argv[1]);
        return 2;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    plotmira::ChartParameters chart;
    std::string error;
    if (!plotmira::ParseChartParameters(text, &chart, &error)) {
        std::fprintf(stderr, "plotmira: %s: %s\n", argv[1], error.c_str());
        return 3;
    }
    if (!plotmira::WriteChart(chart, &error)) {
        std::fprintf(stderr, "plotmira: %s\n", error.c_str());
        return 4;
    }
    return 0;
}
