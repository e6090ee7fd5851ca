// The private clipboard block of a drag-and-drop payload: 10^5 entries
// packed into the block and read back by the checked reader, beside
// python3 packing and unpacking the same layout with struct, both timed in
// CPU time, 5 runs each (min, median, max); the goal counts by the medians. An optional argument scales the count.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "automation/dndpayload.h"
#include "bench_timing.h"

namespace {

constexpr const char* kProgram = "bench_dnd_payload";

}  // namespace

int main(int argc, char** argv)
{
    const int count = argc > 1 ? std::atoi(argv[1]) : 100000;
    DragDropPayload payload;
    payload.sourceType = 9;
    payload.sourceName = "GRID1";
    payload.contentType = "goods";
    payload.customData = "list";
    for (int i = 0; i < count; ++i) {
        const int32_t id = i;
        payload.SetEntry(i, "001", "TOV", std::to_string(i % 1000).c_str(), &id);
    }
    const std::string n = std::to_string(count);
    const std::string python =
        "import struct, time\n"
        "n = " +
        n +
        "\n"
        "entries = [(b'001', b'TOV', str(i % 1000).encode(), i) for i in range(n)]\n"
        "times = []\n"
        "for run in range(5):\n"
        "    t = time.process_time()\n"
        "    head = struct.pack('<i', 9) + b'GRID1\\0goods\\0list\\0' + struct.pack('<i', n)\n"
        "    block = head + b''.join(struct.pack('<4s4s4si', a, b, c, d) for a, b, c, d in entries)\n"
        "    o = len(head)\n"
        "    got = [struct.unpack_from('<4s4s4si', block, o + 16 * i) for i in range(n)]\n"
        "    times.append(time.process_time() - t)\n"
        "    assert len(got) == n and got[-1][3] == n - 1\n"
        "print(*times)\n";
    size_t size = 0;
    const double ours = bench::MedianCpu(5, [&] {
        const std::vector<unsigned char> block = PackDragDropBlock(payload);
        DragDropPayload back;
        if (!UnpackDragDropBlock(block.data(), block.size(), &back) ||
            back.entries.size() != static_cast<size_t>(count))
            bench::Fail(kProgram, "the block did not read back");
        size = block.size();
    });
    const double peer =
        bench::SpreadOf(
            bench::PeerTimes(kProgram, bench::CommandOutput(kProgram, "/usr/bin/python3 -c \"" + python + "\"")))
            .median;
    std::printf("%d entries packed into the private block (%zu bytes) and read back (CPU time, medians of 5)\n", count,
                size);
    std::printf("  PackDragDropBlock + UnpackDragDropBlock  %8.4f s\n", ours);
    std::printf("  python3 struct.pack + unpack_from        %8.4f s\n", peer);
    bench::GoalBelow("drag payload pack and unpack / python3 struct", ours / peer, 1);
    return 0;
}
