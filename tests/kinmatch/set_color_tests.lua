-- SetColor: where the rectangle lands, the frame it paints, and the mean it
-- stores. The rectangle is read back by painting it whole (2t beyond its
-- size) over an opaque black buffer.
local check = require "check"
local pixbuf = require "pixbuf"
local K = require "Kinmatch_Module"
local eq = check.eq

local BIG = 2147483647

-- Columns x0..x1-1 and rows y0..y1-1 that a call paints, or "none" when it
-- returns no result; "not a box" when the painted pixels are not one.
local function rect_of(bw, bh, w, h, cx, cy, rw, rh)
  local buf = pixbuf.new(bw, bh)
  pixbuf.fill(buf, 0, 0, 0, 255)
  if K.SetColor(buf, w, h, cx, cy, rw, rh, true, 0xFFFFFF, BIG) == nil then return "none" end
  local x0, x1, y0, y1 = bw, -1, bh, -1
  for y = 0, bh - 1 do
    for x = 0, bw - 1 do
      if pixbuf.word(buf, y * bw + x) == 0xFFFFFFFF then
        x0, x1 = math.min(x0, x), math.max(x1, x + 1)
        y0, y1 = math.min(y0, y), math.max(y1, y + 1)
      end
    end
  end
  for y = 0, bh - 1 do
    for x = 0, bw - 1 do
      local inside = x >= x0 and x < x1 and y >= y0 and y < y1
      if inside ~= (pixbuf.word(buf, y * bw + x) == 0xFFFFFFFF) then return "not a box" end
    end
  end
  return { x0, x1, y0, y1 }
end

local placements = {
  -- w, h, cx, cy, rw, rh -> x0, x1, y0, y1
  { 4, 4, 0, 0, 2, 2, { 1, 3, 1, 3 } },
  { 4, 4, 0, 0, 4, 4, { 0, 4, 0, 4 } },
  { 5, 3, 0, 0, 2, 3, { 1, 3, 0, 3 } },
  { 5, 3, 1, 0, 2, 3, { 2, 4, 0, 3 } },
  { 5, 3, -3, 0, 2, 3, "none" },
  { 2, 3, 0, 0, 5, 3, { 0, 2, 0, 3 } },
  { 3, 1, 2, 0, 6, 1, { 1, 3, 0, 1 } },   -- -3 / 2 halves to -1
  { 3, 1, -2, 0, 6, 1, { 0, 2, 0, 1 } },
  { 5, 6, 0, -1, 3, 3, { 1, 4, 0, 3 } },
  { 5, 6, 2, 2, 3, 3, { 3, 5, 3, 6 } },   -- cut at the right and bottom
  { 4, 4, 0, 0, 0, 4, "none" },
  { 4, 4, 0, 0, 4, -4, "none" },
  { 4, 4, BIG, 0, 2, 2, "none" },
  { 4, 4, -BIG - 1, 0, 2, 2, "none" },
  { 4, 4, 0, 0, BIG, BIG, { 0, 4, 0, 4 } },
  { 4, 4, 0, 0, -BIG - 1, 2, "none" },
  { 4, 4, -1073741823, 0, BIG, 2, { 0, 2, 1, 3 } },
}
for _, c in ipairs(placements) do
  local w, h = c[1], c[2]
  eq(rect_of(w, h, w, h, c[3], c[4], c[5], c[6]), c[7],
     string.format("rectangle w %d h %d cx %d cy %d rw %d rh %d", unpack(c, 1, 6)))
end
eq(rect_of(4, 4, 4.9, 4, -0.9, 0, 2, 2), { 1, 3, 1, 3 }, "w 4.9 acts as 4, cx -0.9 as 0")

-- Frame: a pixel of the rectangle is painted when it lies within t of an edge.
local function frame_of(w, h, cx, cy, rw, rh, paint, colour, t)
  local buf = pixbuf.new(w, h)
  pixbuf.fill(buf, 1, 2, 3, 128)
  pixbuf.set(buf, w + 1, 4, 5, 6, 0)  -- invisible, inside every rectangle below
  local result = K.SetColor(buf, w, h, cx, cy, rw, rh, paint, colour, t)
  local rows = {}
  for y = 0, h - 1 do
    local row = {}
    for x = 0, w - 1 do
      local word = pixbuf.word(buf, y * w + x)
      row[#row + 1] = word == 0x80010203 and "." or word == 0x00040506 and "o"
                      or word == 0xFF0A0B0C and "#" or "<" .. word .. ">"
    end
    rows[#rows + 1] = table.concat(row)
  end
  return rows, result
end

local frames = {
  { "t = 1 on the whole buffer", { 6, 5, 0, 0, 6, 5, true, 0x0A0B0C, 1 },
    { "######", "#o...#", "#....#", "#....#", "######" } },
  { "t = 2", { 6, 5, 0, 0, 6, 5, true, 0x0A0B0C, 2 },
    { "######", "######", "##..##", "######", "######" } },
  { "t = 0 paints nothing", { 6, 5, 0, 0, 6, 5, true, 0x0A0B0C, 0 },
    { "......", ".o....", "......", "......", "......" } },
  { "negative t paints nothing", { 6, 5, 0, 0, 6, 5, true, 0x0A0B0C, -3 },
    { "......", ".o....", "......", "......", "......" } },
  { "2t = height paints all", { 6, 4, 0, 0, 6, 4, true, 0x0A0B0C, 2 },
    { "######", "######", "######", "######" } },
  { "2t = width paints all", { 4, 6, 0, 0, 4, 6, true, 0x0A0B0C, 2 },
    { "####", "####", "####", "####", "####", "####" } },
  { "inner rectangle", { 7, 6, 0, 0, 5, 4, true, 0x0A0B0C, 1 },
    { ".......", ".#####.", ".#...#.", ".#...#.", ".#####.", "......." } },
  { "cut rectangle: frame along the buffer edge", { 6, 5, -2, 0, 4, 3, true, 0x0A0B0C, 1 },
    { "......", "###...", "#.#...", "###...", "......" } },
  { "colour -1 paints opaque white", { 3, 3, 0, 0, 3, 3, true, -1, 1 },
    { string.rep("<4294967295>", 3), "<4294967295>o<4294967295>",
      string.rep("<4294967295>", 3) } },
  { "bits above 23 ignored", { 3, 3, 0, 0, 3, 3, true, 0x7F0A0B0C, 9 },
    { "###", "###", "###" } },
  { "flag 0 paints", { 3, 3, 0, 0, 3, 3, 0, 0x0A0B0C, 1 }, { "###", "#o#", "###" } },
  { "flag false does not", { 3, 3, 0, 0, 3, 3, false, 0x0A0B0C, 1 }, { "...", ".o.", "..." } },
  { "flag nil does not", { 3, 3, 0, 0, 3, 3, nil, 0x0A0B0C, 1 }, { "...", ".o.", "..." } },
  { "huge t paints all", { 3, 3, 0, 0, 3, 3, true, 0x0A0B0C, 1e15 }, { "###", "###", "###" } },
  { "huge negative t paints none", { 3, 3, 0, 0, 3, 3, true, 0x0A0B0C, -1e15 },
    { "...", ".o.", "..." } },
}
for _, c in ipairs(frames) do
  local rows, result = frame_of(unpack(c[2], 1, 9))
  eq(rows, c[3], "frame: " .. c[1])
  eq(result, c[2][9], "frame: " .. c[1] .. " returns t")
end
local rows, result = frame_of(3, 3, 0, 0, 3, 3, true, 0x0A0B0C)
eq({ rows, result }, { { "...", ".o.", "..." }, nil }, "nil t paints nothing and comes back as nil")

-- The frame is never measured and a transparent pixel in it turns opaque.
local buf = pixbuf.new(3, 1)
pixbuf.load(buf, { { 30, 20, 10, 255 }, { 60, 40, 20, 255 }, { 0, 0, 0, 0 } })
eq(K.SetColor(buf, 3, 1, 0, 0, 3, 1, true, 0x0A0B0C, 5), 5, "three pixels: result")
eq({ K.GetColor() }, { 45, 30, 15 }, "three pixels: mean of the two visible ones")
eq({ pixbuf.word(buf, 0), pixbuf.word(buf, 2) }, { 0xFF0A0B0C, 0xFF0A0B0C }, "frame painted")
eq(K.SetColor(buf, 3, 1, 0, 0, 3, 1), 1, "measuring the frame now")
eq({ K.GetColor() }, { 10, 11, 12 }, "the painted frame counts only later")

-- A mean with a fraction is kept exactly.
pixbuf.load(buf, { { 1, 0, 255, 255 }, { 2, 0, 0, 255 }, { 2, 0, 0, 255 } })
K.SetColor(buf, 3, 1, 0, 0, 3, 1)
local r, g, b = K.GetColor()
eq({ pixbuf.bits(r), g, b }, { "3ffaaaaaaaaaaaab", 0, 85 },
   "means 5/3 and 85 as doubles")

check.done()
