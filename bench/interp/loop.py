import sys


def main(n):
    s = 0
    for i in range(n):
        s += 1
    return s


print(main(int(sys.argv[1])))
