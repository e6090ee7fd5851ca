// An NDX reader in Python written from the dBASE III format, independent
// of the index code under test: it checks the header, walks the tree from
// the root (every block once, all leaves at one depth, each inner key the
// last key below its child) and defines read_ndx(path) -> dict with the
// expression, key type and length, unique flag, depth and the (key,
// record) pairs in tree order. Numeric keys are doubles; dates Julian days.
#pragma once

inline constexpr const char* kNdxReaderPy = R"PY(
import struct
def read_ndx(path):
    data = open(path, 'rb').read()
    root, blocks = struct.unpack_from('<II', data, 0)
    keylen, per, ktype, esize = struct.unpack_from('<HHHH', data, 12)
    assert esize == (keylen + 8 + 3) // 4 * 4, ('entry size', esize)
    assert per == (512 - 8) // esize, ('keys per block', per)
    assert len(data) == blocks * 512, ('blocks', blocks, len(data))
    assert ktype in (0, 1) and (ktype == 0 or keylen == 8)
    expr = data[24:512].split(b'\0')[0].decode('cp1251')
    pairs, depths, seen = [], set(), set()
    def key_of(b):
        return struct.unpack('<d', b)[0] if ktype == 1 else b
    def walk(n, depth):
        assert 0 < n < blocks and n not in seen, ('block', n)
        seen.add(n)
        off = n * 512
        count, first = struct.unpack_from('<II', data, off)
        assert count <= per, ('count', n, count)
        if first == 0:
            last = None
            for i in range(count):
                e = off + 4 + i * esize
                child, rec = struct.unpack_from('<II', data, e)
                assert child == 0 and rec > 0
                last = key_of(data[e + 8:e + 8 + keylen])
                pairs.append((last, rec))
            depths.add(depth)
            return last
        last = None
        for i in range(count + 1):
            # The last child may end the block: only its pointer is there.
            e = off + 4 + i * esize
            assert e + 4 <= off + 512, ('inner count', n, count)
            child = struct.unpack_from('<I', data, e)[0]
            last = walk(child, depth + 1)
            if i < count:
                assert struct.unpack_from('<I', data, e + 4)[0] == 0, ('inner record', n, i)
                assert key_of(data[e + 8:e + 8 + keylen]) == last, ('separator', n, i)
        return last
    walk(root, 1)
    assert len(depths) == 1, ('unbalanced', depths)
    assert len(seen) == blocks - 1, ('unused blocks', blocks, len(seen))
    return dict(expr=expr, ktype=ktype, keylen=keylen, unique=data[23], depth=depths.pop(), pairs=pairs)

def jdn(d):
    return 0.0 if d is None else float(d.toordinal() + 1721425)
)PY";
