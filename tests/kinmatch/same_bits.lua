-- Same bits everywhere: fixed seeded buffers through a chain of SetColor and
-- Kinmatch calls; every step's result, reference colour (as IEEE bits) and
-- buffer checksum must equal the committed golden list, whatever the build,
-- the kernels or the number of threads. The list was written once by a
-- build whose only kernels were the scalar ones.
--   lua same_bits.lua check same_bits_golden.txt
--   lua same_bits.lua write > same_bits_golden.txt
local pixbuf = require "pixbuf"
local K = require "Kinmatch_Module"

local function seeded(w, h, seed, kind)
  local buf = pixbuf.new(w, h)
  pixbuf.seed_fill(buf, w, h, seed, kind)
  return buf
end

local natural = seeded(317, 211, 1, "natural")
local random = seeded(317, 211, 2, "random")
local big = seeded(1920, 1080, 3, "natural")
local small = seeded(64, 48, 4, "random")

local steps = {
  { "set natural framed", natural, K.SetColor, 317, 211, 10, -7, 120, 90, true, 0x3366CC, 3 },
  { "match random", random, K.Kinmatch, 317, 211, 1, 1, 1, 1 },
  { "match big hue+sat", big, K.Kinmatch, 1920, 1080, 0.75, 1.1, 1, 0 },
  { "set random", random, K.SetColor, 317, 211, -50, 40, 200, 150, false, 0, 0 },
  { "match natural extrapolated", natural, K.Kinmatch, 317, 211, 1.5, 0.8, -1, 2 },
  { "match big hue+value", big, K.Kinmatch, 1920, 1080, -0.25, 1, 0, 1 },
  { "set big framed", big, K.SetColor, 1920, 1080, 300, -200, 640, 360, true, -1, 12 },
  { "match small light", pixbuf.light(small), K.Kinmatch, 64, 48, 1, 1, 1, 1 },
  { "match natural", natural, K.Kinmatch, 317, 211, 1, 1, 1, 1 },
  { "set big whole", big, K.SetColor, 1920, 1080, 0, 0, 1920, 1080 },
  { "match big all", big, K.Kinmatch, 1920, 1080, 1, 1, 1, 1 },
  { "match big mix 0 gain 1", big, K.Kinmatch, 1920, 1080, 0, 1, 1, 1 },
}
local sums_of = { [natural] = natural, [random] = random, [big] = big }

local lines = {}
for i, s in ipairs(steps) do
  local results = { n = 0 }
  local fn = s[3]
  local function keep(...) results = { n = select("#", ...), ... } end
  keep(fn(s[2], unpack(s, 4, #s)))
  local r, g, b = K.GetColor()
  local checked = sums_of[s[2]] or small
  lines[i] = string.format("%s | results %d %s | ref %s %s %s | buffer %s", s[1], results.n,
                           tostring(results[1]), pixbuf.bits(r), pixbuf.bits(g),
                           pixbuf.bits(b), pixbuf.checksum(checked))
end

if arg[1] == "write" then
  for _, line in ipairs(lines) do print(line) end
  os.exit(0)
end

local check = require "check"
local golden = {}
for line in io.lines(arg[2]) do golden[#golden + 1] = line end

check.eq(#lines, #golden, "number of steps")
for i = 1, #golden do check.eq(lines[i], golden[i], "step " .. i) end
check.done()
