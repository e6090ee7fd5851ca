# A text reversed by a function calling itself on its two halves.
import sys


def rev(t):
    if len(t) < 2:
        return t
    h = len(t) // 2
    return rev(t[h:]) + rev(t[:h])


count = int(sys.argv[1])
r = rev("abcdefghij" * count + "xyz")
print(len(r) * 100 + (r.find("zyx") + 1) * 10 + (r.find("jih") + 1))
