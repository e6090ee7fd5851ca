-- Lua strings are immutable: the idiomatic way to build one from pieces.
local n = tonumber(arg[1])
local parts = {}
for i = 0, n - 1 do parts[#parts + 1] = "item " .. i .. ";" end
print(#table.concat(parts))
