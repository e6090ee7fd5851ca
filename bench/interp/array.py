a = []
for i in range(1000000):
    a.append(i % 1000)
s = 0
for i in range(1000000):
    s += a[i]
print(s)
