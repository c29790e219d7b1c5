-- wrk script: the board's web page from a different depth each time, down to
-- the deepest rows, so that no page is asked twice and none comes from the
-- cache: the costliest load a crawler or a crowd of clients can make.
local here = debug.getinfo(1, "S").source:match("^@(.*/)") or "./"
dofile(here .. "report.lua")

local rows = tonumber(os.getenv("BENCH_ROWS") or "") or 100000

local counter = 0
request = function()
   counter = counter + 1
   -- From the deepest rows up, each of the two threads on its own steps.
   local offset = (rows - 1 - (counter * 2 + id) * 97) % rows
   return wrk.format("GET", "/board?game=vantle&version=1.2&mode=normal&option=0&offset=" .. offset)
end
