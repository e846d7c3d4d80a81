-- The demo's colour match, run by `plughost lua` over demo_media's
-- stacked.png: the scene in the top half of the buffer, the reference
-- picture in the bottom half. Measures the reference, then recolours only
-- the scene (the buffer's first h/2 rows), so one run does both.
local K = require("Kinmatch_Module")
local half = h / 2
-- The reference's centre lies half/2 rows below the buffer's centre.
assert(K.SetColor(data, w, h, 0, half / 2, w, half, false, 0, 0), "no visible pixel in the reference")
print(string.format("reference colour: R %.1f G %.1f B %.1f", K.GetColor()))
assert(K.Kinmatch(data, w, half, 1.0, 1.0, 1, 1), "no visible pixel in the scene")
