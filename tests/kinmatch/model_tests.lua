-- Colour module: loading, the function table, result counts, argument kinds,
-- the reference colour across calls, and the calls refused without touching
-- memory. Runs in a fresh interpreter: nothing has set the colour yet.
local check = require "check"
local pixbuf = require "pixbuf"
local eq, pack = check.eq, check.pack

local K = require "Kinmatch_Module"
eq(type(K), "table", "require gives a table")
eq(rawequal(Kinmatch_Module, K), true, "the table is the global Kinmatch_Module")
eq(rawequal(package.loaded.Kinmatch_Module, K), true, "and package.loaded's entry")
local names = {}
for name, value in pairs(K) do names[#names + 1] = name .. ":" .. type(value) end
table.sort(names)
eq(names, { "GetColor:function", "Kinmatch:function", "SetColor:function" },
   "exactly the three functions")

local function color()
  local r = pack(K.GetColor())
  return { r.n, r[1], r[2], r[3] }
end

eq(color(), { 3, 0, 0, 0 }, "reference is black before any SetColor")
local r = pack(K.GetColor(1, "x", {}))
eq({ r.n, r[1], r[2], r[3] }, { 3, 0, 0, 0 }, "GetColor ignores arguments")

-- A 4 x 4 buffer: the left half (10, 20, 30), the right half (40, 50, 60).
local buf = pixbuf.new(4, 4)
local function reset()
  for i = 0, 15 do
    if i % 4 < 2 then pixbuf.set(buf, i, 10, 20, 30) else pixbuf.set(buf, i, 40, 50, 60) end
  end
end
reset()

-- Result counts: one result, the last argument, after work; none otherwise.
local function results(...)
  local p = pack(...)
  return { p.n, p[1] }
end
eq(results(K.SetColor(buf, 4, 4, 0, 0, 4, 4, false, 0, 3)), { 1, 3 }, "SetColor returns t")
eq(results(K.SetColor(buf, 4, 4, 0, 0, 4, 4, false, 0, 0)), { 1, 0 }, "t = 0 is returned too")
eq(not not K.SetColor(buf, 4, 4, 0, 0, 4, 4, nil, 0, 0), true, "and tests true")
eq(results(K.SetColor(buf, 4, 4, 0, 0, 4, 4)), { 1, 4 }, "seven arguments return rh")
eq(results(K.SetColor(buf, 4, 4, 0, 0, 4, 4, nil, nil, nil, "tail")), { 1, "tail" },
   "an eleventh argument comes back")
eq(results(K.SetColor(buf, 4, 4, 0, 0, 0, 4, true, 0, 1)), { 0, nil }, "empty rectangle: none")
eq(color(), { 3, 25, 35, 45 }, "reference is the mean of the whole buffer")

eq(results(K.Kinmatch(buf, 4, 4, 0, 1, 0, 0)), { 1, 0 }, "Kinmatch returns argument 7")
eq(results(K.Kinmatch(buf, 4, 4, 0, 1, 0, 0, "tail")), { 1, "tail" }, "or whatever is last")
eq(results(K.Kinmatch(buf, 4, 0, 1, 1, 0, 0)), { 0, nil }, "height 0: none")
eq(color(), { 3, 25, 35, 45 }, "Kinmatch never writes the reference")

-- A second require reuses the table and keeps the colour.
local again = require "Kinmatch_Module"
eq(rawequal(again, K), true, "second require gives the same table")
eq(color(), { 3, 25, 35, 45 }, "and the reference survives it")

-- State across calls: a failed SetColor keeps the last colour.
K.SetColor(buf, 4, 4, -1, 0, 2, 4)  -- left half only
eq(color(), { 3, 10, 20, 30 }, "a later SetColor replaces the colour")
local clear = pixbuf.new(2, 2)
pixbuf.fill(clear, 99, 99, 99, 0)
eq(results(K.SetColor(clear, 2, 2, 0, 0, 2, 2, true, 0xFF, 1)), { 0, nil },
   "all invisible: none")
eq(pixbuf.checksum(clear), (function()
  local c = pixbuf.new(2, 2); pixbuf.fill(c, 99, 99, 99, 0); return pixbuf.checksum(c)
end)(), "and no frame painted")
eq(color(), { 3, 10, 20, 30 }, "and the old colour kept")

-- Argument kinds. Integers truncate toward zero; non-numbers read as 0.
reset()
K.SetColor(buf, 4.99, "4", -0.5, 0.9, "2", 3.99)  -- w 4, h 4, cx 0, cy 0, rw 2, rh 3
local want = pack(K.GetColor())
K.SetColor(buf, 4, 4, 0, 0, 2, 3)
eq(color(), { 3, want[1], want[2], want[3] }, "3.99, -0.5 and numeric strings")
eq(results(K.SetColor(buf, true, 4, 0, 0, 4, 4)), { 0, nil }, "boolean width reads as 0")
eq(results(K.SetColor(buf, "four", 4, 0, 0, 4, 4)), { 0, nil }, "non-numeric string as 0")
eq(results(K.SetColor(buf, 4, 4, 0, 0, 4)), { 0, nil }, "missing rh reads as 0")

-- Reals: mix "0" and gain "1" as strings leave the buffer; missing mix and
-- gain read as 0 and make every visible pixel black.
reset()
local before = pixbuf.checksum(buf)
eq(results(K.Kinmatch(buf, 4, 4, "0", "1", 0, 0)), { 1, 0 }, "numeric strings as reals")
eq(pixbuf.checksum(buf), before, "mix 0 gain 1 leaves the buffer")
pixbuf.set(buf, 5, 1, 2, 3, 0)
eq(results(K.Kinmatch(buf, 4, 4)), { 1, 4 }, "three arguments return h")
eq({ pixbuf.get(buf, 0) }, { 0, 0, 0, 255 }, "gain 0: visible pixels black")
eq({ pixbuf.get(buf, 5) }, { 1, 2, 3, 0 }, "invisible pixel untouched")

-- Light and full userdata both address the buffer.
reset()
eq(results(K.SetColor(pixbuf.light(buf), 4, 4, 1, 0, 2, 4)), { 1, 4 }, "light userdata")
eq(color(), { 3, 40, 50, 60 }, "measures the same memory")

-- Refused calls: no result, no memory touched, the colour kept.
local not_buffers = { nil, false, true, 0, 12345, "buffer", {}, print, pixbuf.null() }
for i = 1, 9 do
  local v = not_buffers[i]
  eq(results(K.SetColor(v, 4, 4, 0, 0, 4, 4, true, 0, 1)), { 0, nil },
     "SetColor without a buffer (" .. type(v) .. ")")
  eq(results(K.Kinmatch(v, 4, 4, 1, 1, 1, 1)), { 0, nil },
     "Kinmatch without a buffer (" .. type(v) .. ")")
end
eq(color(), { 3, 40, 50, 60 }, "colour kept after refused calls")
before = pixbuf.checksum(buf)
-- The sizes below do not fit a 32-bit pixel count; the 4 x 4 buffer would be
-- overrun if anything were read.
eq(results(K.SetColor(buf, 65536, 65536, 0, 0, 2, 2, true, 0, 1)), { 0, nil },
   "SetColor refuses w x h beyond 32 bits")
eq(results(K.Kinmatch(buf, 65536, 65536, 1, 1, 1, 1)), { 0, nil },
   "Kinmatch refuses w x h beyond 32 bits")
eq(results(K.Kinmatch(buf, 1e10, 2, 1, 1, 1, 1)), { 0, nil }, "width saturated, times 2 rows")
eq(results(K.Kinmatch(buf, -4, -4, 1, 1, 1, 1)), { 0, nil }, "two negative sides")
eq(results(K.SetColor(buf, -4, -4, 0, 0, 4, 4, true, 0, 1)), { 0, nil }, "SetColor too")
eq(pixbuf.checksum(buf), before, "buffer untouched by refused calls")
eq(color(), { 3, 40, 50, 60 }, "colour untouched by refused calls")

-- Integers beyond 32 bits saturate; not-a-number reads as 0.
eq(results(K.SetColor(buf, 4, 4, 1e300, 0, 2, 2)), { 0, nil }, "huge cx: empty")
eq(results(K.SetColor(buf, 4, 4, -1e300, 0, 2, 2)), { 0, nil }, "huge negative cx: empty")
eq(results(K.SetColor(buf, 4, 4, 0 / 0, 0, 1e12, 1e12)), { 1, 1e12 }, "huge rw: whole buffer")
eq(color(), { 3, 25, 35, 45 }, "whole buffer measured")

check.done()
