def build():
    # A local string grows in place with +=.
    s = ""
    for i in range(100000):
        s += "piece"
    return s
print(len(build()) == 500000)
