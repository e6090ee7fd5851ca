local n = tonumber(arg[1])
local f = {}
for i = 0, n do f[i] = 1 end
local count = 0
for i = 2, n do
    if f[i] == 1 then
        count = count + 1
        for j = i + i, n, i do f[j] = 0 end
    end
end
print(count)
