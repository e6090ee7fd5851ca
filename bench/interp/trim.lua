local count = tonumber(arg[1])
local w = {"  apple ", "Banana  ", " cherry", "APPLE"}
local n = 0
for i = 0, count - 1 do
    local t = w[i % 4 + 1]:match("^%s*(.-)%s*$"):upper()
    if t == "APPLE" then n = n + 1 end
    if t:lower() > "b" then n = n + 2 end
end
print(n)
