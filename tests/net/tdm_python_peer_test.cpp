// An independent reader of the wire format: a Python client on loopback
// reads the greeting (20-byte header and the 4-byte connection id), sends
// an SQL request built by hand and unpacks the table image with Python's bz2.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "../core/python_peer.h"
#include "tdm_harness.h"

namespace {

using namespace tdmtest;

// The first argument names a file that holds the port. After the 20-byte header come four
// length-prefixed strings, a kind byte and two lengths, all little-endian and unpadded, then the
// data; an empty packet is thus 20 + 16 + 9 = 45 bytes. The second length is the unpacked size, 0
// for plain data. Packets of kind 8 may arrive before the answer and are skipped. The script
// prints one line per step, and the test below reads them by position.
const char* const kClient = R"PY(
import bz2, socket, struct, sys

port = int(open(sys.argv[1]).read())
s = socket.create_connection(("127.0.0.1", port), timeout=10)

def exact(n):
    b = b""
    while len(b) < n:
        c = s.recv(n - len(b))
        if not c:
            raise SystemExit("connection ended")
        b += c
    return b

def packet():
    head = exact(20)
    magic, seq, hkind, sid, total = struct.unpack("<4siiii", head)
    body = exact(total - 20)
    pos = 0
    strings = []
    for _ in range(4):
        (n,) = struct.unpack_from("<i", body, pos)
        pos += 4
        strings.append(body[pos:pos + max(n, 0)])
        pos += max(n, 0)
    kind, d, o = struct.unpack_from("<bii", body, pos)
    pos += 9
    return magic, seq, hkind, sid, total, strings, kind, body[pos:pos + d], o

magic, seq, hkind, sid, total, strings, kind, data, o = packet()
assert magic == b"QMDT", magic
assert kind == 6 and hkind == 6, kind
assert len(data) == 4 and o == 0
(conn_id,) = struct.unpack("<i", data)
print("greeting", total, conn_id, strings[1].decode("cp1251"))

sql = b"SELECT n, s FROM data ORDER BY n\0"
sender = b"PY1"
body = struct.pack("<i", 0) + struct.pack("<i", len(sender)) + sender + struct.pack("<i", 0) * 2
body += struct.pack("<bii", 2, len(sql), 0) + sql
s.sendall(struct.pack("<4siiii", b"QMDT", 0, 2, 0, 20 + len(body)) + body)

while True:
    magic, seq, hkind, sid, total, strings, kind, data, o = packet()
    if kind != 8:
        break
assert kind == 3, kind
assert strings[3] == b"PY1", strings
image = bz2.decompress(data)
assert len(image) == o, (len(image), o)
assert image[:4] == b"CTBL", image[:4]
(records,) = struct.unpack_from("<i", image, 8)
print("image", len(data), o, records)
)PY";

TEST(TdmPythonPeer, ReadsTheGreetingAndUnpacksATableImage)
{
    // The four bytes of this id all differ, so a reader with the wrong byte order could not get
    // the same number.
    TestServer server(MakeSiteDatabase("001", 400), 0x1234567);
    std::string output;
    ASSERT_TRUE(python_peer::Run(kClient, std::to_string(server.Port()), output)) << output;
    std::istringstream lines(output);
    std::string word, sender;
    int total = 0, id = 0, packed = 0, unpacked = 0, records = 0;
    lines >> word >> total >> id >> sender;
    EXPECT_EQ(word, "greeting");
    // The 45 bytes of an empty packet and the 4-byte id make 49; the sender "001" adds 3.
    EXPECT_EQ(total, 49 + 3);
    EXPECT_EQ(id, 0x1234567);
    EXPECT_EQ(sender, "001");
    lines >> word >> packed >> unpacked >> records;
    EXPECT_EQ(word, "image");
    EXPECT_GT(unpacked, 1000);
    // Holds only if the image really travelled compressed; the script has already checked that it
    // unpacks to the announced length.
    EXPECT_LT(packed, unpacked);
    EXPECT_EQ(records, 400);
}

}  // namespace
