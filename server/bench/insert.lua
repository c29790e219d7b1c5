-- wrk script: one score submission per request, every name different.
local here = debug.getinfo(1, "S").source:match("^@(.*/)") or "./"
dofile(here .. "report.lua")

local counter = 0
request = function()
   counter = counter + 1
   local path = "/r7net2/leaderboards/insert.php?game=vantle&version=1.2&mode=normal&option=0"
      .. "&name=bench" .. tostring(id) .. "-" .. counter .. "&score=" .. math.random(0, 100000)
   -- Every submission from its own client, as the rate limit sees them
   -- behind a proxy (--behind-proxy), so none is refused.
   local client = "10." .. id .. "." .. (math.floor(counter / 256) % 256) .. "." .. (counter % 256)
   return wrk.format("GET", path, { ["X-Real-IP"] = client })
end
