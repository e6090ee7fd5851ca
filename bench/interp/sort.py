import sys


def main(n):
    a = []
    seed = 7
    for i in range(n):
        seed = (seed * 75 + 74) % 65537
        a.append(seed)
    for i in range(1, n):
        v = a[i]
        j = i - 1
        while j >= 0:
            if a[j] <= v:
                break
            a[j + 1] = a[j]
            j -= 1
        a[j + 1] = v
    return a[0] + a[n // 2] * 3 + a[n - 1] * 7


print(main(int(sys.argv[1])))
