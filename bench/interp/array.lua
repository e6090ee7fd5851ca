local n = tonumber(arg[1])
local a = {}
for i = 0, n - 1 do a[i] = i % 1000 end
local s = 0
for i = 0, n - 1 do s = s + a[i] end
print(s)
