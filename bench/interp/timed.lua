-- Runs a workload (its file, then its arguments) and writes the CPU time
-- its compiling, running and printing took to stderr, as "cpu SECONDS". A
-- run under 50 ms is run again and the second run is timed, as the
-- language's runner does.
local path = arg[1]
arg = {[0] = path, table.unpack(arg, 2)}
local function run()
    local start = os.clock()
    local chunk = assert(loadfile(path))
    chunk(table.unpack(arg))
    io.stdout:flush()
    return os.clock() - start
end
local seconds = run()
if seconds < 0.05 then
    seconds = run()
end
io.stderr:write(string.format("cpu %.9f\n", seconds))
