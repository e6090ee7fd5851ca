-- A text reversed by a function calling itself on its two halves.
local function rev(t)
    if #t < 2 then return t end
    local h = #t // 2
    return rev(t:sub(h + 1)) .. rev(t:sub(1, h))
end
local count = tonumber(arg[1])
local parts = {}
for i = 1, count do parts[i] = "abcdefghij" end
local r = rev(table.concat(parts) .. "xyz")
print(#r * 100 + (r:find("zyx", 1, true) or 0) * 10 + (r:find("jih", 1, true) or 0))
