import sys


def main(n):
    c = 0
    for i in range(n):
        try:
            if i % 3 == 0:
                raise ValueError(i)
            c += 1
        except ValueError as e:
            c += e.args[0] % 7
    return c


print(main(int(sys.argv[1])))
