-- Dates through os.time and os.date, the library's own calendar.
local n = tonumber(arg[1])
local d = os.time({year = 2000, month = 1, day = 1, hour = 12})
local s = 0
for i = 0, n - 1 do
    local k = i % 1000
    local e = os.date("*t", os.time({year = 2000, month = 1, day = 1 + k, hour = 12}))
    local iso = (e.wday + 5) % 7 + 1
    local days = (os.time({year = e.year, month = e.month, day = e.day, hour = 12}) - d) // 86400
    s = s + e.day + e.month * 31 + iso + days
end
print(s)
