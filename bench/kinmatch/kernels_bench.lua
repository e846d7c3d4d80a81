-- Times the Windows build's kernels and passes against the plain references
-- (lua.exe under Wine, next to kinmatch_bench.dll) and prints the ratios
-- the native benchmark prints. Usage: lua kernels_bench.lua [1080p|2160p]...
local kb = require "kinmatch_bench"

local sizes = { ["1080p"] = { 1920, 1080 }, ["2160p"] = { 3840, 2160 } }
local wanted = { ... }
if #wanted == 0 then wanted = { "1080p", "2160p" } end
local all = kb.max_threads()

-- Seconds per call, best of three batches of at least 0.1 s; `restore`
-- runs before each call, outside the timed part.
local function per_call(run, restore)
  local best = math.huge
  for _ = 1, 3 do
    local total, calls = 0, 0
    repeat
      if restore then restore() end
      local t0 = kb.now()
      run()
      total = total + (kb.now() - t0)
      calls = calls + 1
    until total > 0.1
    best = math.min(best, total / calls)
  end
  return best
end

-- The writing pass and the machine references in turns, one thread and all:
-- each figure is the fastest single call over `rounds` rounds of `calls`,
-- so the busy minutes of the shared machine fall on all of them alike.
local function scaling_times(work, restore, all)
  local jobs = {
    pass = function(n) kb.match_pass(work, n) end,
    divide = function(n) kb.reference(work, "divide", n) end,
    multiply_add = function(n) kb.reference(work, "multiply_add", n) end,
  }
  local best = {}
  for _ = 1, 10 do
    for _, n in ipairs({ 1, all }) do
      for name, job in pairs(jobs) do
        local key = name .. n
        for _ = 1, n == 1 and 2 or 10 do
          restore()
          local t0 = kb.now()
          job(n)
          local t = kb.now() - t0
          if not best[key] or t < best[key] then best[key] = t end
        end
      end
    end
  end
  return best
end

local function line(label, num, den)
  if num and den then print(string.format("  %-52s %7.2f", label, num / den)) end
end

local function scaling(label, one, all_threads, all)
  print(string.format("  %-52s %7.2f  (%.2f of linear)", label, one / all_threads, one / all_threads / all))
end

print(string.format("Windows build under Wine: %d threads = all; kernel choice: %s",
  all, kb.has_avx2() and "avx2" or "sse2"))
for _, size in ipairs(wanted) do
  local w, h = sizes[size][1], sizes[size][2]
  for _, kind in ipairs({ "natural", "random" }) do
    local src, work = kb.frame(w, h, kind), kb.frame(w, h, kind)
    assert(kb.same_as_scalar(src), "pass and plain kernel disagree")
    local restore = function() kb.copy(work, src, all) end
    local t = {}
    for _, n in ipairs({ 1, all }) do
      t["plain" .. n] = per_call(function() kb.plain_match(work, n) end, restore)
      t["pass" .. n] = per_call(function() kb.match_pass(work, n) end, restore)
      t["memcpy" .. n] = per_call(function() kb.copy(work, src, n) end)
      t["read" .. n] = per_call(function() kb.read(src, n) end)
      t["rcol" .. n] = per_call(function() kb.read_columns(src, w, h, n) end)
      t["mplain" .. n] = per_call(function() kb.plain_measure(src, n) end)
      t["mpass" .. n] = per_call(function() kb.measure_pass(src, n) end)
      t["mrect" .. n] = per_call(function() kb.measure_rect_pass(src, w, h, n) end)
    end
    t.scalar = per_call(function() kb.match(work, "scalar") end, restore)
    t.sse2 = per_call(function() kb.match(work, "sse2") end, restore)
    t.msse2 = per_call(function() kb.measure(src, "sse2") end)
    if kb.has_avx2() then
      t.avx2 = per_call(function() kb.match(work, "avx2") end, restore)
      t.mavx2 = per_call(function() kb.measure(src, "avx2") end)
    end
    local s = scaling_times(work, restore, all)
    local names = {}
    for name in pairs(t) do names[#names + 1] = name end
    table.sort(names)
    print(kind .. " " .. size .. ", ms per call:")
    local times = {}
    for _, name in ipairs(names) do times[#times + 1] = string.format("%s %.3f", name, t[name] * 1e3) end
    print("  " .. table.concat(times, ", "))
    line("write 1 thread: speed-up of sse2 over plain", t.plain1, t.sse2)
    line("write 1 thread: speed-up of avx2 over plain", t.plain1, t.avx2)
    line("write 1 thread: speed-up of pass over plain", t.plain1, t.pass1)
    line("write 1 thread: speed-up of the module's scalar kernel over plain", t.plain1, t.scalar)
    line("write 1 thread: pass time in memcpy times", t.pass1, t.memcpy1)
    line("write all: speed-up of pass over plain", t["plain" .. all], t["pass" .. all])
    line("write all: pass time in memcpy times", t["pass" .. all], t["memcpy" .. all])
    line("write 1 thread: pass / divide reference time", s.pass1, s.divide1)
    line("write 1 thread: pass / multiply-add reference time", s.pass1, s.multiply_add1)
    scaling("write: scaling of divide reference, 1 / all", s.divide1, s["divide" .. all], all)
    scaling("write: scaling of multiply-add reference, 1 / all", s.multiply_add1, s["multiply_add" .. all], all)
    scaling("write: scaling of pass, 1 / all", s.pass1, s["pass" .. all], all)
    line("measure 1 thread: avx2 speed / read speed", t.read1, t.mavx2)
    line("measure 1 thread: sse2 speed / read speed", t.read1, t.msse2)
    line("measure 1 thread: plain speed / read speed", t.read1, t.mplain1)
    line("measure 1 thread: Kinmatch pass speed / read speed", t.read1, t.mpass1)
    line("measure 1 thread: SetColor pass speed / read speed", t.read1, t.mrect1)
    line("measure 1 thread: SetColor speed / column read speed", t.rcol1, t.mrect1)
    line("measure all: Kinmatch pass speed / read speed", t["read" .. all], t["mpass" .. all])
    line("measure all: SetColor pass speed / read speed", t["read" .. all], t["mrect" .. all])
    line("measure all: SetColor pass speed / column read speed", t["rcol" .. all], t["mrect" .. all])
    line("measure all: column read speed / read speed", t["read" .. all], t["rcol" .. all])
    line("measure: scaling of Kinmatch pass, 1 thread / all", t.mpass1, t["mpass" .. all])
    line("measure: scaling of SetColor pass, 1 thread / all", t.mrect1, t["mrect" .. all])
  end
end
