/*
 * Turns parsed chart parameters into a PNG picture. WriteChart makes an image surface of the
 * requested size, has DrawChart paint it and then saves it. DrawChart clears the picture to white,
 * works out the plotting area inside the margins and hands it to one drawing function chosen by
 * the type string. The functions with axes get their range from ValueRange, which includes 0, and
 * they draw the axes last so that the lines stay on top of the shapes. They divide by the number
 * of items, so DrawChart returns before calling them when there are none.
 */
#include "tools/plotmira/chart_draw.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/kernel/codepage.h"
#include "platform/kernel/fileapi.h"

namespace plotmira {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Indexes past the end of the palette wrap round, so item 10 has the colour of item 0. The bytes
// are scaled to cairo's 0 to 1 range: 0x3366CC becomes 0.2, 0.4, 0.8.
void SetColour(cairo_t* cr, size_t index, double alpha = 1.0)
{
    const uint32_t c = kPalette[index % (sizeof kPalette / sizeof kPalette[0])];
    cairo_set_source_rgba(cr, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0, alpha);
}

struct Area {
    double x, y, w, h;
};

// Chart types that plot one number per item go through this, so an item without values counts as
// 0.
double First(const ChartItem& item)
{
    return item.values.empty() ? 0.0 : item.values[0];
}

// The range of the values the chart shows on its axis, 0 included.
void ValueRange(const ChartParameters& chart, bool allValues, double* low, double* high)
{
    *low = 0;
    *high = 0;
    // Both ends start at 0, so low <= 0 <= high holds and the zero line falls inside the area.
    // Values 5 and 8 give 0 to 8, and -3 and -1 give -3 to 0.
    for (const ChartItem& item : chart.items) {
        const size_t n = allValues ? item.values.size() : std::min<size_t>(1, item.values.size());
        for (size_t i = 0; i < n; ++i) {
            *low = std::min(*low, item.values[i]);
            *high = std::max(*high, item.values[i]);
        }
    }
    // When the values are all 0 the range would be empty, and the callers divide by high - low.
    if (*high - *low < 1e-12)
        *high = *low + 1;
}

// Centres the label on x, with y as its baseline. Sizes below 6 draw nothing, and DrawChart relies
// on this by passing 0 to turn the labels off.
void DrawLabel(cairo_t* cr, const std::string& label, double x, double y, double size)
{
    if (label.empty() || size < 6)
        return;
    // Cairo's text calls take UTF-8, while labels are kept in code page 1251.
    const std::string text = Cp1251ToUtf8(label);
    cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
    cairo_set_font_size(cr, size);
    cairo_text_extents_t extents;
    cairo_text_extents(cr, text.c_str(), &extents);
    // The ink may start to the right or left of the pen position, so x_bearing is taken off as
    // well to centre the visible glyphs. The font size has to be set before the extents are
    // measured.
    cairo_move_to(cr, x - extents.width / 2 - extents.x_bearing, y);
    cairo_show_text(cr, text.c_str());
}

// Draws the zero line: upright for horizontal bars, level otherwise, with a line down the left
// edge added in the second case. The floor plus 0.5 puts a line one pixel wide on the middle of a
// pixel, so it fills one row or column sharply instead of half covering two.
void DrawAxes(cairo_t* cr, const Area& a, double low, double high, bool horizontal)
{
    cairo_set_source_rgb(cr, 0.3, 0.3, 0.3);
    cairo_set_line_width(cr, 1);
    if (horizontal) {
        const double zero = a.x + a.w * (0 - low) / (high - low);
        cairo_move_to(cr, std::floor(zero) + 0.5, a.y);
        cairo_line_to(cr, std::floor(zero) + 0.5, a.y + a.h);
    } else {
        const double zero = a.y + a.h - a.h * (0 - low) / (high - low);
        cairo_move_to(cr, a.x, std::floor(zero) + 0.5);
        cairo_line_to(cr, a.x + a.w, std::floor(zero) + 0.5);
        cairo_move_to(cr, std::floor(a.x) + 0.5, a.y);
        cairo_line_to(cr, std::floor(a.x) + 0.5, a.y + a.h);
    }
    cairo_stroke(cr);
}

// Cairo's y grows downward, so the larger value gets the smaller y. With y = 10, h = 100 and a
// range of -5 to 15, the value 10 lands at 10 + 100 - 100 * 15 / 20 = 35.
double YOf(const Area& a, double v, double low, double high)
{
    return a.y + a.h - a.h * (v - low) / (high - low);
}

void DrawColumns(cairo_t* cr, const ChartParameters& chart, const Area& a, double labelSize)
{
    double low, high;
    ValueRange(chart, false, &low, &high);
    const double slot = a.w / static_cast<double>(chart.items.size());
    for (size_t i = 0; i < chart.items.size(); ++i) {
        const double v = First(chart.items[i]);
        // A column spans from zero to its value: a negative one hangs below the zero line, and top
        // stays the smaller y either way.
        const double top = YOf(a, std::max(v, 0.0), low, high), bottom = YOf(a, std::min(v, 0.0), low, high);
        SetColour(cr, i);
        // The column takes the middle 70% of its slot: in a slot 100 wide it runs from 15 to 85. A
        // value of 0 still shows as a line one pixel high.
        cairo_rectangle(cr, a.x + slot * i + slot * 0.15, top, slot * 0.7, std::max(1.0, bottom - top));
        cairo_fill(cr);
        // This baseline fits in the labelSize + 4 pixels that DrawChart keeps free under the area.
        DrawLabel(cr, chart.items[i].label, a.x + slot * (i + 0.5), a.y + a.h + labelSize + 2, labelSize);
    }
    DrawAxes(cr, a, low, high, false);
}

// Columns turned on their side: values run to the right, and the first item is at the top.
void DrawBars(cairo_t* cr, const ChartParameters& chart, const Area& a)
{
    double low, high;
    ValueRange(chart, false, &low, &high);
    const double slot = a.h / static_cast<double>(chart.items.size());
    for (size_t i = 0; i < chart.items.size(); ++i) {
        const double v = First(chart.items[i]);
        const double left = a.x + a.w * (std::min(v, 0.0) - low) / (high - low);
        const double right = a.x + a.w * (std::max(v, 0.0) - low) / (high - low);
        SetColour(cr, i);
        cairo_rectangle(cr, left, a.y + slot * i + slot * 0.15, std::max(1.0, right - left), slot * 0.7);
        cairo_fill(cr);
    }
    DrawAxes(cr, a, low, high, true);
}

// Draws dotted, line and bubble charts. The height comes from the first value; a bubble's size
// comes from the second value, or from the first when there is no second.
void DrawPoints(cairo_t* cr, const ChartParameters& chart, const Area& a, bool line, bool bubbles)
{
    double low, high;
    ValueRange(chart, false, &low, &high);
    const size_t n = chart.items.size();
    // Each item in the middle of its own slot, as columns are.
    const double step = a.w / static_cast<double>(n);
    double largest = 0;
    for (const ChartItem& item : chart.items)
        largest = std::max(largest, item.values.size() > 1 ? std::fabs(item.values[1]) : std::fabs(First(item)));
    if (line) {
        SetColour(cr, 0);
        cairo_set_line_width(cr, std::max(1.5, a.h / 100));
        for (size_t i = 0; i < n; ++i) {
            const double x = a.x + step * (i + 0.5), y = YOf(a, First(chart.items[i]), low, high);
            if (i == 0)
                cairo_move_to(cr, x, y);
            else
                cairo_line_to(cr, x, y);
        }
        cairo_stroke(cr);
    }
    // The markers come after the line, so they cover its joints. The stroke and each fill clear
    // the path; otherwise cairo_arc would join the new circle to the previous point.
    for (size_t i = 0; i < n; ++i) {
        const ChartItem& item = chart.items[i];
        const double x = a.x + step * (i + 0.5), y = YOf(a, First(item), low, high);
        double r = std::max(2.0, std::min(a.w, a.h) / 60);
        if (bubbles && largest > 0) {
            const double size = item.values.size() > 1 ? std::fabs(item.values[1]) : std::fabs(First(item));
            // The square root makes the area of a bubble, not its radius, follow the size. With a
            // shorter side of 160 the largest bubble has radius 20, and one a quarter of its size
            // has radius 10.
            r = std::max(3.0, std::min(a.w, a.h) / 8 * std::sqrt(size / largest));
        }
        // Bubbles are partly transparent so that overlapping ones can still be seen; the other
        // charts use a single solid colour.
        SetColour(cr, bubbles ? i : 0, bubbles ? 0.6 : 1.0);
        cairo_arc(cr, x, y, r, 0, 2 * kPi);
        cairo_fill(cr);
    }
    DrawAxes(cr, a, low, high, false);
}

// Ranges (low, high) and candlesticks (open, high, low, close).
void DrawRanges(cairo_t* cr, const ChartParameters& chart, const Area& a, bool candles)
{
    double low, high;
    // Each value is drawn here, not just the first, so the range has to cover them all.
    ValueRange(chart, true, &low, &high);
    const double slot = a.w / static_cast<double>(chart.items.size());
    for (size_t i = 0; i < chart.items.size(); ++i) {
        const std::vector<double>& v = chart.items[i].values;
        const double mid = a.x + slot * (i + 0.5);
        // An item with fewer than four values cannot form a candle and is drawn as a plain range.
        // For 10, 15, 8, 12 the wick runs from 8 to 15 and the body from 10 to 12, green because
        // the close is not below the open.
        if (candles && v.size() >= 4) {
            const double open = v[0], top = v[1], bottom = v[2], close = v[3];
            cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
            cairo_set_line_width(cr, 1);
            cairo_move_to(cr, std::floor(mid) + 0.5, YOf(a, top, low, high));
            cairo_line_to(cr, std::floor(mid) + 0.5, YOf(a, bottom, low, high));
            cairo_stroke(cr);
            const double y0 = YOf(a, std::max(open, close), low, high), y1 = YOf(a, std::min(open, close), low, high);
            if (close >= open)
                cairo_set_source_rgb(cr, 0.06, 0.59, 0.09);
            else
                cairo_set_source_rgb(cr, 0.86, 0.22, 0.07);
            cairo_rectangle(cr, mid - slot * 0.3, y0, slot * 0.6, std::max(1.0, y1 - y0));
            cairo_fill(cr);
        } else {
            // Takes the smallest and largest value, so their order in the item does not matter.
            // The item must have at least one value, which ParseChartData ensures by dropping
            // items without any.
            const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
            const double y0 = YOf(a, *hi, low, high), y1 = YOf(a, *lo, low, high);
            SetColour(cr, i);
            cairo_rectangle(cr, mid - slot * 0.3, y0, slot * 0.6, std::max(2.0, y1 - y0));
            cairo_fill(cr);
        }
    }
    DrawAxes(cr, a, low, high, false);
}

// Sectors follow absolute values, so negative numbers take up room too. If they add up to 0 there
// is nothing to divide by, and a grey disc is drawn.
void DrawPie(cairo_t* cr, const ChartParameters& chart, const Area& a, bool ring)
{
    double total = 0;
    for (const ChartItem& item : chart.items)
        total += std::fabs(First(item));
    const double cx = a.x + a.w / 2, cy = a.y + a.h / 2, r = std::min(a.w, a.h) / 2;
    if (total <= 0) {
        cairo_set_source_rgb(cr, 0.8, 0.8, 0.8);
        cairo_arc(cr, cx, cy, r, 0, 2 * kPi);
        cairo_fill(cr);
        return;
    }
    // Starts at twelve o'clock. Angles grow clockwise because y points down: values 1 and 3 give a
    // quarter on the upper right, then the remaining three quarters.
    double angle = -kPi / 2;
    for (size_t i = 0; i < chart.items.size(); ++i) {
        const double sweep = 2 * kPi * std::fabs(First(chart.items[i])) / total;
        SetColour(cr, i);
        cairo_move_to(cr, cx, cy);
        cairo_arc(cr, cx, cy, r, angle, angle + sweep);
        cairo_close_path(cr);
        cairo_fill(cr);
        angle += sweep;
    }
    // The hole is a white disc over the middle, matching the white background that DrawChart
    // paints.
    if (ring) {
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_arc(cr, cx, cy, r * 0.5, 0, 2 * kPi);
        cairo_fill(cr);
    }
}

// Stacked layers, the largest at the bottom, each as wide as its value.
void DrawPyramid(cairo_t* cr, const ChartParameters& chart, const Area& a)
{
    double largest = 0;
    for (const ChartItem& item : chart.items)
        largest = std::max(largest, std::fabs(First(item)));
    if (largest <= 0)
        largest = 1;
    const size_t n = chart.items.size();
    std::vector<size_t> order(n);
    for (size_t i = 0; i < n; ++i)
        order[i] = i;
    // Sorting indexes instead of items lets each layer keep the colour of its place in the file.
    // Values 10, 40, 20 give the order 1, 2, 0, with widths of a full, a half and a quarter of the
    // area; equal values keep their file order.
    std::stable_sort(order.begin(), order.end(), [&chart](size_t x, size_t y) {
        return std::fabs(First(chart.items[x])) > std::fabs(First(chart.items[y]));
    });
    const double layer = a.h / static_cast<double>(n);
    for (size_t i = 0; i < n; ++i) {
        const double w = a.w * std::fabs(First(chart.items[order[i]])) / largest;
        SetColour(cr, order[i]);
        cairo_rectangle(cr, a.x + (a.w - w) / 2, a.y + a.h - layer * (i + 1), std::max(1.0, w), layer * 0.9);
        cairo_fill(cr);
    }
}

}  // namespace

void DrawChart(cairo_t* cr, const ChartParameters& chart)
{
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    if (chart.items.empty())
        return;
    // For a picture 200 wide and 100 high the margin is 6 and the label size 7. With labels the
    // area is then 188 by 100 - 12 - 11 = 77.
    const double margin = std::max(2.0, std::min(chart.width, chart.height) * 0.06);
    const double labelSize = std::min(12.0, chart.height * 0.07);
    const bool labels = labelSize >= 6 && std::any_of(chart.items.begin(), chart.items.end(),
                                                      [](const ChartItem& item) { return !item.label.empty(); });
    Area a{margin, margin, chart.width - 2 * margin, chart.height - 2 * margin - (labels ? labelSize + 4 : 0)};
    // In a tiny picture the margins may leave no room, so the whole picture is used instead.
    if (a.w < 1 || a.h < 1)
        a = Area{0, 0, static_cast<double>(chart.width), static_cast<double>(chart.height)};
    // An empty or unknown type falls through to columns.
    const std::string& t = chart.type;
    if (t == "dotted")
        DrawPoints(cr, chart, a, false, false);
    else if (t == "bubble")
        DrawPoints(cr, chart, a, false, true);
    else if (t == "line")
        DrawPoints(cr, chart, a, true, false);
    else if (t == "ranges")
        DrawRanges(cr, chart, a, false);
    else if (t == "candlestick")
        DrawRanges(cr, chart, a, true);
    else if (t == "bar")
        DrawBars(cr, chart, a);
    else if (t == "circle")
        DrawPie(cr, chart, a, false);
    else if (t == "tor")
        DrawPie(cr, chart, a, true);
    else if (t == "pyramid")
        DrawPyramid(cr, chart, a);
    else
        DrawColumns(cr, chart, a, labels ? labelSize : 0);
}

bool WriteChart(const ChartParameters& chart, std::string* error)
{
    // The sides must already be valid; ParseChartParameters accepts 1 to kMaxSide. Cairo reports
    // failure through the surface status rather than a null pointer.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, chart.width, chart.height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        *error = "no memory for the picture";
        return false;
    }
    cairo_t* cr = cairo_create(surface);
    DrawChart(cr, chart);
    // The context holds its own reference to the surface, so both must be released. It goes first,
    // once drawing is finished and before the picture is written.
    cairo_destroy(cr);
    const std::string path = PathToNative(chart.pictureFile.c_str());
    const cairo_status_t written = cairo_surface_write_to_png(surface, path.c_str());
    cairo_surface_destroy(surface);
    if (written != CAIRO_STATUS_SUCCESS) {
        *error = "cannot write the picture file " + path + ": " + cairo_status_to_string(written);
        return false;
    }
    return true;
}

}  // namespace plotmira
