#!/usr/bin/env python3
"""plughost params --import/--export end to end, through tools/plughost.sh
as a user runs it: preset files plughost writes are read here by the reader
made from the published layout (preset_layout_check.py), files written here
by that layout's writer are imported by plughost, and chunk and parameter
presets make the round trip through a project record. The record's saved
state is read with its published layout too.

The 64-bit builds of GainPan and of the chunk effect go through the effect
host's helper, in both forms alike.

Usage: params_presets_test.py PLUGHOST_EXE GAIN_PAN_DLL CHUNKS_DLL PROGRAMS_DLL GAIN_PAN64_DLL CHUNKS64_DLL SCRATCH_DIR
"""
import os
import shutil
import struct
import subprocess
import sys
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import preset_layout_check as layout  # noqa: E402

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
TEST_EFFECT_ID = 0x54624678  # 'TbFx', the test effects' uniqueID
GAIN_PAN_ID = 0x476E506E     # 'GnPn'
failures = []


def fail(what):
    failures.append(what)
    print("FAIL " + what)


def win_path(p):
    return "Z:" + os.path.abspath(p).replace("/", "\\")


def plughost(*args):
    r = subprocess.run([os.path.join(ROOT, "tools", "plughost.sh")] + list(args), capture_output=True,
                       stdin=subprocess.DEVNULL)
    return r.returncode, r.stdout.decode("utf-8", "replace"), r.stderr.decode("utf-8", "replace").replace("\r", "")


# --- the record: 784 bytes, then "TBES" 1, id, version, n, program, c,
# n floats, the chunk, CRC-32 (little-endian) ------------------------------

def record(dll, values=(), state=None):
    b = bytearray(784)
    p = win_path(dll).encode("mbcs" if os.name == "nt" else "latin-1")
    b[:len(p)] = p
    b[261] = len(values)
    for i, v in enumerate(values):
        struct.pack_into("<f", b, 264 + 4 * i, v)
    struct.pack_into("<fi", b, 776, 44100.0, 1024)
    if state:
        uid, program, vals, chunk = state
        ext = b"TBES" + struct.pack("<iiiiii", 1, uid, 1, len(vals), program, len(chunk))
        ext += struct.pack("<%df" % len(vals), *vals) + chunk
        b += ext + struct.pack("<I", zlib.crc32(ext) & 0xFFFFFFFF)
    return bytes(b)


def values_of(b):
    return list(struct.unpack_from("<%df" % b[261], b, 264))


def state_of(b):
    """(program, values, chunk) of the saved state, or None."""
    if len(b) < 784 + 32 or b[784:788] != b"TBES":
        return None
    ext = b[784:]
    version, uid, ver, n, program, c = struct.unpack_from("<iiiiii", ext, 4)
    if version != 1 or 28 + 4 * n + c + 4 != len(ext):
        return None
    if struct.unpack_from("<I", ext, len(ext) - 4)[0] != zlib.crc32(ext[:-4]) & 0xFFFFFFFF:
        return None
    return program, list(struct.unpack_from("<%df" % n, ext, 28)), ext[28 + 4 * n:28 + 4 * n + c]


# The chunk test effect's own chunk: "TbCk", the form (0 bank, 1 program),
# blocks seen, 64, then bytes made from the blocks. It takes only this.
def effect_chunk(form, blocks):
    return struct.pack("<Iiii", 0x6b436254, form, blocks, 64) + bytes((blocks * 31 + i * 7) & 0xFF for i in range(64))


def f32(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


def read(path):
    with open(path, "rb") as f:
        return f.read()


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)
    return path


def run_ok(what, *args):
    code, out, err = plughost(*args)
    if code != 0:
        fail("%s: exit %d: %s" % (what, code, err.strip()))
        return False
    return True


def preset(what, path):
    try:
        return layout.read_preset(read(path))
    except (AssertionError, struct.error, OSError) as e:
        fail("%s: %s not read from the layout: %s" % (what, path, e))
        return None


def check_parameter_presets(d, gain_pan):
    """A parameter effect: FxCk and FxBk, out and in and out again."""
    rec = write(os.path.join(d, "gp.rec"), record(gain_pan, [0.75, 1.0, 0.25]))
    fxp, fxb = os.path.join(d, "gp.fxp"), os.path.join(d, "gp.fxb")
    if run_ok("export gp.fxp", "params", rec, "--export", fxp) and run_ok("export gp.fxb", "params", rec, "--export", fxb):
        p = preset("export", fxp)
        if p and (p["kind"], p["unique_id"], p["param_count"]) != ("FxCk", GAIN_PAN_ID, 3):
            fail("gp.fxp: %r" % p)
        elif p and p["programs"][0]["values"] != [0.75, 1.0, 0.25]:
            fail("gp.fxp's values: %r" % p["programs"][0]["values"])
        b = preset("export", fxb)
        if b and (b["kind"], b["unique_id"], b["program_count"]) != ("FxBk", GAIN_PAN_ID, len(b["programs"])):
            fail("gp.fxb: %r" % b)
        elif b and b["programs"][max(b["current_program"], 0)]["values"] != [0.75, 1.0, 0.25]:
            fail("gp.fxb's current program: %r" % b)
    # Made here from the layout, imported into a project, exported again.
    mine = write(os.path.join(d, "mine.fxp"), layout.fxp_params(b"Mine", [f32(0.1), 0.5, 1.0]))
    rec2 = os.path.join(d, "gp2.rec")
    if run_ok("import mine.fxp", "params", rec, "--import", mine, "--out", rec2):
        got = values_of(read(rec2))
        if got != [f32(0.1), 0.5, 1.0] or len(read(rec2)) != 784:
            fail("mine.fxp into the record: %r, %d bytes" % (got, len(read(rec2))))
        back = os.path.join(d, "back.fxp")
        if run_ok("export back.fxp", "params", rec2, "--export", back):
            p = preset("round trip", back)
            if p and p["programs"][0]["values"] != [f32(0.1), 0.5, 1.0]:
                fail("mine.fxp's round trip: %r" % p["programs"][0]["values"])
    bank = layout.fxb_params(2, 0, [layout.fxp_params(b"One", [0.0, 0.25, 0.5])])
    rec3 = os.path.join(d, "gp3.rec")
    if run_ok("import bank", "params", rec, "--import", write(os.path.join(d, "mine.fxb"), bank), "--out", rec3):
        if values_of(read(rec3)) != [0.0, 0.25, 0.5]:
            fail("mine.fxb into the record: %r" % values_of(read(rec3)))


def check_chunk_presets(d, chunks):
    """A chunk effect: FPCh and FBCh; the effect's state is in no parameter."""
    rec = write(os.path.join(d, "ck.rec"), record(chunks, state=(TEST_EFFECT_ID, 0, [0.5] * 4, effect_chunk(0, 7))))
    fxp, fxb = os.path.join(d, "ck.fxp"), os.path.join(d, "ck.fxb")
    if run_ok("export ck.fxp", "params", rec, "--export", fxp) and run_ok("export ck.fxb", "params", rec, "--export", fxb):
        p, b = preset("export", fxp), preset("export", fxb)
        if p and (p["kind"], p["unique_id"], p["chunk"]) != ("FPCh", TEST_EFFECT_ID, effect_chunk(1, 7).hex()):
            fail("ck.fxp: %r" % p)
        if b and (b["kind"], b["unique_id"], b["chunk"]) != ("FBCh", TEST_EFFECT_ID, effect_chunk(0, 7).hex()):
            fail("ck.fxb: %r" % b)
    name = b"Nine"
    mine = layout.head(b"FPCh", 1, TEST_EFFECT_ID, 1, 4, layout.name28(name) +
                       struct.pack(">i", 80) + effect_chunk(1, 9))
    plain = write(os.path.join(d, "plain.rec"), record(chunks))
    rec2 = os.path.join(d, "ck2.rec")
    if run_ok("import chunk fxp", "params", plain, "--import", write(os.path.join(d, "nine.fxp"), mine), "--out", rec2):
        s = state_of(read(rec2))
        if not s or s[2] != effect_chunk(0, 9):
            fail("nine.fxp's chunk into the record: %r" % (s,))
        back = os.path.join(d, "nine_back.fxp")
        if run_ok("export nine_back.fxp", "params", rec2, "--export", back):
            p = preset("round trip", back)
            if p and p["chunk"] != effect_chunk(1, 9).hex():
                fail("nine.fxp's round trip: %r" % p)
    bank = layout.head(b"FBCh", 2, TEST_EFFECT_ID, 1, 1, struct.pack(">i", 0) + bytes(124) +
                       struct.pack(">i", 80) + effect_chunk(0, 11))
    rec3 = os.path.join(d, "ck3.rec")
    if run_ok("import chunk fxb", "params", plain, "--import", write(os.path.join(d, "eleven.fxb"), bank), "--out", rec3):
        s = state_of(read(rec3))
        if not s or s[2] != effect_chunk(0, 11):
            fail("eleven.fxb's chunk into the record: %r" % (s,))


def check_programs_bank(d, programs):
    """A bank of values from an effect of eight programs names its current one."""
    rec = write(os.path.join(d, "pg.rec"), record(programs, state=(TEST_EFFECT_ID, 5, [0.5, 0.25, 0.125], b"")))
    fxb = os.path.join(d, "pg.fxb")
    if run_ok("export pg.fxb", "params", rec, "--export", fxb):
        b = preset("export", fxb)
        if b and (b["kind"], b["program_count"], b["current_program"], len(b["programs"])) != ("FxBk", 8, 5, 8):
            fail("pg.fxb: %r" % {k: b[k] for k in ("kind", "program_count", "current_program")})
    bank = layout.head(b"FxBk", 2, TEST_EFFECT_ID, 1, 8, struct.pack(">i", 3) + bytes(124) + b"".join(
        layout.head(b"FxCk", 1, TEST_EFFECT_ID, 1, 3, layout.name28(b"P%d" % i) + struct.pack(">3f", 0.5, 0.5, 0.5))
        for i in range(8)))
    rec2 = os.path.join(d, "pg2.rec")
    if run_ok("import pg bank", "params", rec, "--import", write(os.path.join(d, "three.fxb"), bank), "--out", rec2):
        s = state_of(read(rec2))
        if not s or s[0] != 3 or s[1] != [0.5, 0.5, 0.5]:
            fail("three.fxb into the record: %r" % (s,))


def check_refusals(d, gain_pan, chunks):
    """One line, exit 1, nothing written, the record untouched."""
    gp = record(gain_pan, [0.75, 1.0, 0.25])
    ck = record(chunks)
    good = layout.fxp_params(b"Mine", [0.1, 0.5, 1.0])
    short_byte_size = bytearray(good)
    struct.pack_into(">i", short_byte_size, 4, len(good) - 9)
    cases = [
        ("for another effect", ck, "other.fxp", good, "for another effect"),
        ("short", gp, "short.fxp", good[:20], ""),
        ("damaged", gp, "damaged.fxp", bytes(short_byte_size), ""),
        ("a bank named .fxp", gp, "bank.fxp", layout.fxb_params(1, -1, [good]), "a bank (.fxb), not a program"),
        ("a chunk for a parameter effect", gp, "chunk.fxp", layout.fxp_chunk(b"C", 3, b"\1\2\3"), "a chunk, but"),
    ]
    for what, rec_bytes, name, data, says in cases:
        rec = write(os.path.join(d, "refused.rec"), rec_bytes)
        out = os.path.join(d, "refused_out.rec")
        code, _, err = plughost("params", rec, "--import", write(os.path.join(d, name), data), "--out", out)
        lines = err.strip().split("\n")
        if code != 1 or len(lines) != 1 or not lines[0].startswith("plughost: ") or says not in err:
            fail("%s: exit %d, stderr %r" % (what, code, err))
        if os.path.exists(out) or read(rec) != rec_bytes:
            fail("%s: a record was written" % what)
    code, _, err = plughost("params", write(os.path.join(d, "gp.rec"), gp), "--export", os.path.join(d, "none", "x.fxp"))
    if code != 1:
        fail("export into a missing folder: exit %d" % code)


def check_through_the_helper(d, gain_pan64, chunks64):
    for sub, check, dll in (("64gp", check_parameter_presets, gain_pan64), ("64ck", check_chunk_presets, chunks64)):
        os.makedirs(os.path.join(d, sub))
        check(os.path.join(d, sub), dll)


def main():
    exe, gain_pan, chunks, programs, gain_pan64, chunks64, scratch = sys.argv[1:8]
    os.environ["PLUGHOST_EXE"] = exe
    shutil.rmtree(scratch, ignore_errors=True)
    os.makedirs(scratch)
    check_parameter_presets(scratch, gain_pan)
    check_through_the_helper(scratch, gain_pan64, chunks64)
    check_chunk_presets(scratch, chunks)
    check_programs_bank(scratch, programs)
    check_refusals(scratch, gain_pan, chunks)
    print("%d failures" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
