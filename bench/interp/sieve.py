import sys


def main(n):
    f = [1] * (n + 1)
    count = 0
    for i in range(2, n + 1):
        if f[i] == 1:
            count += 1
            for j in range(i + i, n + 1, i):
                f[j] = 0
    return count


print(main(int(sys.argv[1])))
