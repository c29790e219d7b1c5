-- wrk script: prints one summary line that run.sh puts in its table, and
-- numbers wrk's threads (id, from 1) for the scripts that load it.
local threads = 0
setup = function(thread)
   threads = threads + 1
   thread:set("id", threads)
end

done = function(summary, latency, requests)
   local seconds = summary.duration / 1e6
   local errors = summary.errors.connect + summary.errors.read + summary.errors.write
                  + summary.errors.status + summary.errors.timeout
   io.write(string.format("RESULT %.0f %.3f %.3f %.3f %d %d\n",
      summary.requests / seconds,
      latency:percentile(50) / 1000, latency:percentile(99) / 1000, latency.max / 1000,
      summary.requests, errors))
end
