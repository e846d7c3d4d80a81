#!/usr/bin/env python3
"""VST 2 preset files against a reader and a writer of their own, made here
from the published layout with struct (big-endian throughout):

  program  'CcnK' byteSize 'FxCk'|'FPCh' version fxID fxVersion numParams
           prgName[28], then numParams floats or chunkSize and the chunk
  bank     'CcnK' byteSize 'FxBk'|'FBCh' version fxID fxVersion numPrograms
           128 reserved bytes (version 2: currentProgram, then 124), then
           numPrograms 'FxCk' programs or chunkSize and the chunk

1. Files plughost's writer made (preset_json write) are read here and must
   hold what their .json says, with the version and reserved bytes the
   writer promises.
2. Files written here are read by plughost's reader (preset_json read) and
   must come out as written; damaged ones must be refused with a reason.

Usage: preset_layout_check.py PRESET_JSON SCRATCH_DIR
"""
import glob
import json
import os
import shutil
import struct
import subprocess
import sys

failures = []


def fail(what):
    failures.append(what)
    print("FAIL " + what)


def f32_bits(x):
    return struct.pack(">f", x)


# --- the reader made from the layout ---------------------------------------

def read_program(b, inside_bank):
    magic, byte_size, fx_magic, version, fx_id, fx_version, count = struct.unpack_from(">4si4siiii", b, 0)
    assert magic == b"CcnK", "no CcnK"
    assert byte_size == len(b) - 8, "byteSize %d for %d bytes" % (byte_size, len(b))
    assert version == 1, "program version %d" % version
    name = b[28:56].split(b"\0", 1)[0]
    p = {"kind": fx_magic.decode("latin-1"), "unique_id": fx_id, "effect_version": fx_version,
         "param_count": count, "program_count": 0, "current_program": -1, "chunk": "",
         "programs": [{"name": name.hex(), "values": []}]}
    assert b[56 - (28 - len(name)):56] == bytes(28 - len(name)), "name not zero-padded"
    if fx_magic == b"FxCk":
        assert len(b) == 56 + 4 * count, "%d values in %d bytes" % (count, len(b))
        p["programs"][0]["values"] = list(struct.unpack_from(">%df" % count, b, 56))
    elif fx_magic == b"FPCh" and not inside_bank:
        (size,) = struct.unpack_from(">i", b, 56)
        assert len(b) == 60 + size, "chunk of %d in %d bytes" % (size, len(b))
        p["chunk"] = b[60:].hex()
    else:
        raise AssertionError("program kind %r" % fx_magic)
    return p


def read_preset(b):
    fx_magic = b[8:12]
    if fx_magic in (b"FxCk", b"FPCh"):
        return read_program(b, False)
    magic, byte_size, fx_magic, version, fx_id, fx_version, count = struct.unpack_from(">4si4siiii", b, 0)
    assert magic == b"CcnK" and byte_size == len(b) - 8, "bank head"
    assert version in (1, 2), "bank version %d" % version
    current = struct.unpack_from(">i", b, 28)[0] if version == 2 else -1
    reserved = b[32:156] if version == 2 else b[28:156]
    assert reserved == bytes(len(reserved)), "reserved bytes not zero"
    p = {"kind": fx_magic.decode("latin-1"), "unique_id": fx_id, "effect_version": fx_version,
         "param_count": 0, "program_count": count, "current_program": current, "chunk": "", "programs": []}
    if fx_magic == b"FBCh":
        (size,) = struct.unpack_from(">i", b, 156)
        assert len(b) == 160 + size, "bank chunk of %d in %d bytes" % (size, len(b))
        p["chunk"] = b[160:].hex()
        return p
    assert fx_magic == b"FxBk", "bank kind %r" % fx_magic
    at = 156
    for i in range(count):
        (inner,) = struct.unpack_from(">i", b, at + 4)
        prog = read_program(b[at:at + 8 + inner], True)
        assert prog["unique_id"] == fx_id and prog["effect_version"] == fx_version, "program %d's ids" % i
        p["param_count"] = prog["param_count"]
        p["programs"].append(prog["programs"][0])
        at += 8 + inner
    assert at == len(b), "%d bytes after the programs" % (len(b) - at)
    return p


def same(got, want):
    """Equal content, each value compared as the float32 bits it stands for."""
    for key in ("kind", "unique_id", "effect_version", "param_count", "program_count", "current_program", "chunk"):
        if got[key] != want[key]:
            return "%s: %r, want %r" % (key, got[key], want[key])
    if len(got["programs"]) != len(want["programs"]):
        return "%d programs, want %d" % (len(got["programs"]), len(want["programs"]))
    for i, (g, w) in enumerate(zip(got["programs"], want["programs"])):
        if g["name"] != w["name"]:
            return "program %d's name %s, want %s" % (i, g["name"], w["name"])
        if [f32_bits(v) for v in g["values"]] != [f32_bits(v) for v in w["values"]]:
            return "program %d's values differ" % i
    return None


# --- the writer made from the layout ---------------------------------------

def head(fx_magic, version, fx_id, fx_version, count, rest):
    body = struct.pack(">4siiii", fx_magic, version, fx_id, fx_version, count) + rest
    return b"CcnK" + struct.pack(">i", len(body)) + body


def name28(raw):
    return raw + bytes(28 - len(raw))


def fxp_params(name, values, fx_id=0x476E506E):
    return head(b"FxCk", 1, fx_id, 3, len(values), name28(name) + struct.pack(">%df" % len(values), *values))


def fxp_chunk(name, params, chunk):
    return head(b"FPCh", 1, 0x476E506E, 3, params, name28(name) + struct.pack(">i", len(chunk)) + chunk)


def fxb_params(version, current, programs):
    reserved = struct.pack(">i", current) + bytes(124) if version == 2 else bytes(128)
    return head(b"FxBk", version, 0x476E506E, 3, len(programs), reserved + b"".join(programs))


def fxb_chunk(programs, current, chunk):
    return head(b"FBCh", 2, 0x476E506E, 3, programs, struct.pack(">i", current) + bytes(124) +
                struct.pack(">i", len(chunk)) + chunk)


def view(kind, params=0, programs=(), chunk=b"", program_count=0, current=-1):
    return {"kind": kind, "unique_id": 0x476E506E, "effect_version": 3, "param_count": params,
            "program_count": program_count, "current_program": current, "chunk": chunk.hex(),
            "programs": [{"name": n.hex(), "values": list(v)} for n, v in programs]}


def ours_read(tool, path):
    r = subprocess.run([tool, "read", path], capture_output=True, text=True)
    return r.returncode, r.stdout, r.stderr.strip()


def check_our_writer(tool, scratch):
    r = subprocess.run([tool, "write", scratch], capture_output=True, text=True)
    if r.returncode != 0:
        fail("preset_json write: exit %d: %s" % (r.returncode, r.stderr.strip()))
        return
    wanted = sorted(glob.glob(os.path.join(scratch, "*.json")))
    if len(wanted) < 6:
        fail("only %d samples written" % len(wanted))
    for want_path in wanted:
        stem = want_path[:-len(".json")]
        with open(want_path) as f:
            want = json.load(f)
        path = stem + (".fxb" if want["kind"] in ("FxBk", "FBCh") else ".fxp")
        with open(path, "rb") as f:
            data = f.read()
        try:
            got = read_preset(data)
        except (AssertionError, struct.error) as e:
            fail("%s: not the published layout: %s" % (os.path.basename(path), e))
            continue
        diff = same(got, want)
        if diff:
            fail("%s as read here: %s" % (os.path.basename(path), diff))


def check_our_reader(tool, scratch):
    ramp = [i / 7.0 for i in range(8)]
    good = [
        ("params.fxp", fxp_params(b"Bright", ramp), view("FxCk", 8, [(b"Bright", ramp)])),
        ("full_name.fxp", fxp_params(b"x" * 28, [1.0, 0.0, -0.0]),
         view("FxCk", 3, [(b"x" * 28, [1.0, 0.0, -0.0])])),
        ("chunk.fxp", fxp_chunk(b"Room", 40, bytes(range(256)) * 3),
         view("FPCh", 40, [(b"Room", [])], bytes(range(256)) * 3)),
        ("bank_v2.fxb", fxb_params(2, 1, [fxp_params(b"A", [0.5, 0.25]), fxp_params(b"B", [0.75, 1.0])]),
         view("FxBk", 2, [(b"A", [0.5, 0.25]), (b"B", [0.75, 1.0])], program_count=2, current=1)),
        ("bank_v1.fxb", fxb_params(1, 0, [fxp_params(b"\x83\x65", [0.125])]),
         view("FxBk", 1, [(b"\x83\x65", [0.125])], program_count=1)),
        ("chunk.fxb", fxb_chunk(64, 63, b"\x00\xff" * 5000), view("FBCh", chunk=b"\x00\xff" * 5000,
                                                                    program_count=64, current=63)),
    ]
    for name, data, want in good:
        path = os.path.join(scratch, "ours_" + name)
        with open(path, "wb") as f:
            f.write(data)
        code, out, err = ours_read(tool, path)
        if code != 0:
            fail("%s refused: %s" % (name, err))
            continue
        diff = same(json.loads(out), want)
        if diff:
            fail("%s as plughost reads it: %s" % (name, diff))

    params = fxp_params(b"p", [0.5, 0.5])
    bank = fxb_params(2, 0, [params, params])
    damaged = [
        ("a byteSize one short", params[:4] + struct.pack(">i", len(params) - 9) + params[8:], "damaged: "),
        ("a value over 1", fxp_params(b"p", [0.5, 1.5]), "damaged: parameter 1 is 1.5"),
        ("a program of another effect in a bank",
         fxb_params(1, 0, [params, fxp_params(b"q", [0.5, 0.5], fx_id=0x41424344)]), "damaged: program 1 is for"),
        ("a current program past the last", bank[:28] + struct.pack(">i", 2) + bank[32:], "damaged: "),
        ("a chunk longer than the file",
         head(b"FPCh", 1, 0x476E506E, 3, 1, name28(b"c") + struct.pack(">i", 4) + b"abc"), "damaged: a chunk of 4"),
        ("a RIFF file", b"RIFF" + bytes(60), "not a VST 2 preset file"),
    ]
    for what, data, reason in damaged:
        path = os.path.join(scratch, "damaged.bin")
        with open(path, "wb") as f:
            f.write(data)
        code, out, err = ours_read(tool, path)
        if code != 1 or not err.startswith(reason) or "\n" in err:
            fail("%s: exit %d, %r (want exit 1 and one line starting %r)" % (what, code, err, reason))


def main():
    tool, scratch = sys.argv[1], sys.argv[2]
    shutil.rmtree(scratch, ignore_errors=True)
    os.makedirs(scratch)
    check_our_writer(tool, scratch)
    check_our_reader(tool, scratch)
    if failures:
        print("%d failures" % len(failures))
        return 1
    print("preset files: the writer's read here, ours read there: all agree")
    return 0


if __name__ == "__main__":
    sys.exit(main())
