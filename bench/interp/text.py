import sys


def main(count):
    s = ""
    for i in range(count):
        s += "abcdefghij"
    n = len(s) - 10
    hits = 0
    p = 0
    for k in range(count):
        t = s[p:p + 8]
        p = (p + 7919) % n
        hits += t.find("fgh") + 1
    return hits


print(main(int(sys.argv[1])))
