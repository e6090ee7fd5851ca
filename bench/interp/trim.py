import sys


def main(count):
    w = ["  apple ", "Banana  ", " cherry", "APPLE"]
    n = 0
    for i in range(count):
        t = w[i % 4].strip().upper()
        if t == "APPLE":
            n += 1
        if t.lower() > "b":
            n += 2
    return n


print(main(int(sys.argv[1])))
