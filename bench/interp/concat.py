import sys


def main(n):
    # A local string grows in place with +=.
    s = ""
    for i in range(n):
        s += "item " + str(i) + ";"
    return len(s)


print(main(int(sys.argv[1])))
