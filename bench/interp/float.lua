local n = tonumber(arg[1])
local s = 0.0
for i = 0, n - 1 do
    local x = i * 0.001
    for j = 0, 99 do
        s = s + x * 1.5 - j / 4.0
    end
end
print(string.format("%d", s >= 0 and math.floor(s) or math.ceil(s)))
