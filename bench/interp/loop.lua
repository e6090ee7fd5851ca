local n = tonumber(arg[1])
local s = 0
for i = 0, n - 1 do s = s + 1 end
print(s)
