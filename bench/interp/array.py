import sys


def main(n):
    a = []
    for i in range(n):
        a.append(i % 1000)
    s = 0
    for i in range(n):
        s += a[i]
    return s


print(main(int(sys.argv[1])))
