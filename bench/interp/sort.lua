local n = tonumber(arg[1])
local a = {}
local seed = 7
for i = 0, n - 1 do
    seed = (seed * 75 + 74) % 65537
    a[i] = seed
end
for i = 1, n - 1 do
    local v = a[i]
    local j = i - 1
    while j >= 0 do
        if a[j] <= v then break end
        a[j + 1] = a[j]
        j = j - 1
    end
    a[j + 1] = v
end
print(a[0] + a[n // 2] * 3 + a[n - 1] * 7)
