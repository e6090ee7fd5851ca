-- Lua strings are immutable: a long text is built from parts.
local count = tonumber(arg[1])
local parts = {}
for i = 1, count do parts[i] = "abcdefghij" end
local s = table.concat(parts)
local n = #s - 10
local hits = 0
local p = 0
for k = 0, count - 1 do
    local t = s:sub(p + 1, p + 8)
    p = (p + 7919) % n
    hits = hits + (t:find("fgh", 1, true) or 0)
end
print(hits)
