/*
 * Reads a list of names and hold times from the environment once, then compares each caller's name
 * with it. A match writes one line to standard error and puts the calling thread to sleep, for the
 * given time or for good; other names return at once.
 */
#include "core/workers/faultpoint.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Point {
    std::string name;
    long holdMs = -1;  // -1: for good
};

const std::vector<Point>& Points()
{
    // A local static is initialized once even when several workers arrive together, so they share
    // the list without a lock.
    static const std::vector<Point> points = [] {
        std::vector<Point> list;
        const char* text = std::getenv("TAVRO_FAULT_POINTS");
        std::string item;
        // The loop also handles the closing zero, which stores the last item: "a:50,b" gives a
        // with 50 ms and b with -1.
        for (const char* p = text ? text : "";; ++p) {
            if (*p && *p != ',') {
                item += *p;
                continue;
            }
            if (!item.empty()) {
                Point point;
                const size_t colon = item.find(':');
                point.name = item.substr(0, colon);
                if (colon != std::string::npos)
                    point.holdMs = std::strtol(item.c_str() + colon + 1, nullptr, 10);
                list.push_back(point);
            }
            item.clear();
            if (!*p)
                break;
        }
        return list;
    }();
    return points;
}

}  // namespace

void FaultPoint(const char* name)
{
    const std::vector<Point>& points = Points();
    if (points.empty())
        return;
    for (const Point& point : points) {
        if (point.name != name)
            continue;
        const std::string line = "fault point " + point.name + "\n";
        // One write: the line reaches the file whole even beside other lines.
        if (write(2, line.data(), line.size()) < 0) {
        }
        if (point.holdMs >= 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(point.holdMs));
            return;
        }
        for (;;)
            std::this_thread::sleep_for(std::chrono::seconds(1));
    }
}
