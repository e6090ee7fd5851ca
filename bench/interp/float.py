import sys


def main(n):
    s = 0.0
    for i in range(n):
        x = i * 0.001
        for j in range(100):
            s = s + x * 1.5 - j / 4.0
    return int(s)


print(main(int(sys.argv[1])))
