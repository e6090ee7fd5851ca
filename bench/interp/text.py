import sys


def main(count):
    s = ""
    for i in range(count):
        s += "abcdefghij"
    n = len(s) - 10
    hits = 0
    for k in range(count):
        p = (k * 7919) % n
        t = s[p:p + 8]
        hits += t.find("fgh") + 1
    return hits


print(main(int(sys.argv[1])))
