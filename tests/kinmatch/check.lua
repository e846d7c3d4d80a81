-- Assertions for the colour module's Lua tests: count, report, exit status.
local check = {}
local passed, failed = 0, 0

local function show(v)
  if type(v) == "table" then
    local parts = {}
    for i = 1, #v do parts[i] = show(v[i]) end
    return "{" .. table.concat(parts, ",") .. "}"
  end
  return tostring(v)
end

local function same(a, b)
  if type(a) ~= "table" or type(b) ~= "table" then return a == b end
  if #a ~= #b then return false end
  for i = 1, #a do
    if not same(a[i], b[i]) then return false end
  end
  return true
end

-- eq(got, want, what): values or flat lists compared element by element.
function check.eq(got, want, what)
  if same(got, want) then
    passed = passed + 1
  else
    failed = failed + 1
    print("FAIL " .. what .. ": got " .. show(got) .. ", want " .. show(want))
  end
end

function check.truthy(v, what) check.eq(not not v, true, what) end

-- pack(...) keeps the number of results, nils included.
function check.pack(...) return { n = select("#", ...), ... } end

-- Ends the script the normal way, not with os.exit: the interpreter closes
-- the state and unloads the modules, as a host resetting its scripts does.
-- A failure is an error, so the exit status is 1.
function check.done()
  print(passed .. " passed, " .. failed .. " failed")
  if failed > 0 then error(failed .. " failed", 0) end
end

return check
