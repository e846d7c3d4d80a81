-- Kinmatch: worked examples end to end, with the reference colour measured
-- by SetColor so that the hue shift and the ratios come out exact.
local check = require "check"
local pixbuf = require "pixbuf"
local K = require "Kinmatch_Module"
local eq = check.eq

-- A one-row buffer of {r, g, b[, a]} pixels.
local function row(list)
  local buf = pixbuf.new(#list, 1)
  pixbuf.load(buf, list)
  return buf
end

local function colours(buf, n)
  local out = {}
  for i = 0, n - 1 do out[#out + 1] = { pixbuf.get(buf, i) } end
  return out
end

local function use_reference(list)
  local buf = row(list)
  assert(K.SetColor(buf, #list, 1, 0, 0, #list, 1), "reference not measured")
end

-- Kinmatch over a one-row buffer; gives the pixels after and the result count.
local function matched(list, mix, gain, sat, val)
  local buf = row(list)
  local n = select("#", K.Kinmatch(buf, #list, 1, mix, gain, sat, val))
  return colours(buf, #list), n
end

local OPAQUE = 255

-- First, before any SetColor: the reference is black.
local out, n = matched({ { 200, 100, 50 }, { 10, 200, 30 }, { 5, 5, 5, 0 } }, 1, 1, 0, 1)
eq({ out, n }, { { { 0, 0, 0, OPAQUE }, { 0, 0, 0, OPAQUE }, { 5, 5, 5, 0 } }, 1 },
   "black reference, value matched: visible pixels black")

-- Reference equal to the buffer's own average: no shift, ratios 1.
local own = { { 0, 5, 7 }, { 200, 100, 50 }, { 255, 0, 0 }, { 100, 100, 100 },
              { 255, 255, 255 }, { 9, 9, 9, 0 } }
local want_own = { { 0, 4, 7, OPAQUE }, { 200, 100, 50, OPAQUE }, { 255, 0, 0, OPAQUE },
                   { 100, 100, 100, OPAQUE }, { 255, 255, 255, OPAQUE }, { 9, 9, 9, 0 } }
use_reference(own)
eq(matched(own, 1, 1, 0, 0), want_own, "identity truncates (0, 5, 7) to (0, 4, 7)")
eq(matched(own, 1, 1, 1, 1), want_own, "identity with both ratios matched")

-- mix 0: gain 1 keeps every pixel, gain 2 doubles the old colour.
local seeded = pixbuf.new(61, 43)
pixbuf.seed_fill(seeded, 61, 43, 7, "natural")
local before = pixbuf.checksum(seeded)
use_reference({ { 12, 200, 99 } })
eq(K.Kinmatch(seeded, 61, 43, 0, 1, 0, 0), 0, "mix 0 gain 1 works")
eq(pixbuf.checksum(seeded), before, "and changes no pixel")
eq(matched({ { 200, 100, 50 } }, 0, 2, 0, 0), { { 255, 200, 100, OPAQUE } }, "mix 0 gain 2")

-- Hue shifts.
use_reference({ { 0, 255, 0 } })
eq(matched({ { 255, 0, 0 }, { 0, 0, 255, 0 } }, 1, 1, 0, 0),
   { { 0, 255, 0, OPAQUE }, { 0, 0, 255, 0 } }, "shift 120: red to green, invisible ignored")
eq(matched({ { 255, 0, 0 } }, 0.5, 1, 0, 0), { { 127, 127, 0, OPAQUE } }, "shift 120, mix 0.5")
use_reference({ { 0, 254, 127 } })  -- hue 150 against an average of hue 270
eq(matched({ { 255, 0, 0 }, { 0, 0, 255 }, { 0, 0, 255 } }, 1, 1, 0, 0),
   { { 0, 0, 255, OPAQUE }, { 0, 255, 0, OPAQUE }, { 0, 255, 0, OPAQUE } },
   "shift -120: red to blue")
use_reference({ { 0, 150, 225 } })  -- hue 200 against hue 20
eq(matched({ { 200, 100, 50 } }, 1, 1, 0, 0), { { 50, 149, 200, OPAQUE } }, "shift 180")

-- Ratios and the integer switches 6 and 7.
use_reference({ { 50, 50, 50 } })
local grey_out = { { 200, 200, 200, OPAQUE } }
local hue_only = { { 200, 50, 50, OPAQUE } }
for _, c in ipairs({ { 1, grey_out }, { 2, grey_out }, { -1, grey_out }, { 0, hue_only },
                     { 0.7, hue_only }, { true, hue_only }, { "3", grey_out } }) do
  eq(matched({ { 200, 100, 50 } }, 1, 1, c[1], 0), c[2],
     "saturation ratio 0, switch " .. tostring(c[1]))
end
use_reference({ { 100, 50, 25 } })
eq(matched({ { 200, 100, 50 } }, 1, 1, 0, 1), { { 100, 50, 25, OPAQUE } }, "value ratio 0.5")
eq(matched({ { 200, 100, 50 } }, 1, 1, 0, 0.7), { { 200, 100, 50, OPAQUE } },
   "value switch 0.7 is off")

-- A grey average with saturation matched: infinite ratio, or not-a-number
-- in grey pixels.
use_reference({ { 200, 100, 50 } })
eq(matched({ { 100, 100, 100 }, { 100, 110, 90 }, { 100, 90, 110 } }, 1, 1, 1, 1),
   { { 200, 0, 0, OPAQUE }, { 36, 220, 0, OPAQUE }, { 183, 0, 220, OPAQUE } },
   "grey average, coloured reference")
use_reference({ { 77, 77, 77 } })
eq(matched({ { 200, 100, 50 }, { 50, 100, 200 }, { 0, 50, 0 } }, 1, 1, 1, 0),
   { { 200, 0, 0, OPAQUE }, { 0, 0, 200, OPAQUE }, { 0, 50, 0, OPAQUE } },
   "grey average, grey reference: only the largest channel stays")

-- Black visible pixels with value matched stay black.
use_reference({ { 200, 100, 50 } })
out, n = matched({ { 0, 0, 0 }, { 0, 0, 0 }, { 9, 9, 9, 0 } }, 1, 1, 1, 1)
eq({ out, n }, { { { 0, 0, 0, OPAQUE }, { 0, 0, 0, OPAQUE }, { 9, 9, 9, 0 } }, 1 },
   "black average: black stays black")

-- No visible pixel: no result, nothing changed.
out, n = matched({ { 1, 2, 3, 0 }, { 4, 5, 6, 0 } }, 1, 1, 1, 1)
eq({ out, n }, { { { 1, 2, 3, 0 }, { 4, 5, 6, 0 } }, 0 }, "all invisible: no result")

-- Only the product of width and height matters.
local sums = {}
for _, size in ipairs({ { 6, 4 }, { 4, 6 }, { 24, 1 }, { 1, 24 } }) do
  local buf = pixbuf.new(24, 1)
  pixbuf.seed_fill(buf, 24, 1, 3, "random")
  K.Kinmatch(buf, size[1], size[2], 0.8, 1.1, 1, 1)
  sums[#sums + 1] = pixbuf.checksum(buf)
end
eq({ sums[2], sums[3], sums[4] }, { sums[1], sums[1], sums[1] }, "w x h is all that counts")

-- Alpha is never changed, whatever the colour does.
local alphas = row({ { 255, 0, 0, 1 }, { 0, 255, 0, 128 }, { 0, 0, 255, 254 } })
K.Kinmatch(alphas, 3, 1, 1.5, 3, 1, 1)
local kept = {}
for i = 0, 2 do kept[#kept + 1] = select(4, pixbuf.get(alphas, i)) end
eq(kept, { 1, 128, 254 }, "alpha kept")

-- The reference stays through Kinmatch calls: the same call twice on equal
-- buffers gives equal bytes.
local a, b = pixbuf.new(40, 30), pixbuf.new(40, 30)
pixbuf.seed_fill(a, 40, 30, 11, "natural")
pixbuf.seed_fill(b, 40, 30, 11, "natural")
K.Kinmatch(a, 40, 30, 1, 1, 1, 1)
K.Kinmatch(b, 40, 30, 1, 1, 1, 1)
eq(pixbuf.checksum(a), pixbuf.checksum(b), "same reference for both calls")
eq({ K.GetColor() }, { 200, 100, 50 }, "reference unchanged by Kinmatch")

check.done()
