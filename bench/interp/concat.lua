-- Lua strings are immutable: the idiomatic way to build one from pieces.
local parts = {}
for i = 1, 100000 do parts[#parts + 1] = "piece" end
local s = table.concat(parts)
print(#s == 500000)
