-- wrk script: a player's round, over and over, as the game sends it: a
-- score (every name different), then the board's top ten.
local here = debug.getinfo(1, "S").source:match("^@(.*/)") or "./"
dofile(here .. "report.lua")

local board = "game=vantle&version=1.2&mode=normal&option=0"
local counter = 0
request = function()
   counter = counter + 1
   if counter % 2 == 1 then
      return wrk.format("GET", "/r7net2/leaderboards/insert.php?" .. board .. "&name=round" .. counter
         .. "&score=" .. math.random(0, 100000))
   end
   return wrk.format("GET", "/r7net2/leaderboards/query.php?" .. board .. "&limit=10")
end
