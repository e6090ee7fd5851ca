local n = tonumber(arg[1])
local c = 0
for i = 0, n - 1 do
    local ok, e = pcall(function()
        if i % 3 == 0 then error(i) end
    end)
    if ok then c = c + 1 else c = c + e % 7 end
end
print(c)
