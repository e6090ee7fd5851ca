import sys
from datetime import date, timedelta


def main(n):
    d = date(2000, 1, 1)
    s = 0
    for i in range(n):
        e = d + timedelta(days=i % 1000)
        s += e.day + e.month * 31 + e.isoweekday() + (e - d).days
    return s


print(main(int(sys.argv[1])))
