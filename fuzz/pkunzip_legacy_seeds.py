#!/usr/bin/env python3
"""Writes seed corpora for the pkunzip legacy fuzz targets from the real
archives of tests/data/zip: whole archives for the directory target, and each legacy
member's compressed stream (behind a byte of flags and three of size) for the
decoder targets. Usage: pkunzip_legacy_seeds.py DATA_ZIP_DIR OUT_DIR"""
import os
import struct
import sys
import zipfile

data_dir, out_dir = sys.argv[1], sys.argv[2]
targets = {1: "unshrink", 2: "unreduce", 3: "unreduce", 4: "unreduce", 5: "unreduce", 6: "explode"}
for name in ["directory", *set(targets.values())]:
    os.makedirs(os.path.join(out_dir, name), exist_ok=True)
for file in sorted(os.listdir(data_dir)):
    path = os.path.join(data_dir, file)
    raw = open(path, "rb").read()
    if len(raw) <= 65536:
        open(os.path.join(out_dir, "directory", file), "wb").write(raw)
    try:
        archive = zipfile.ZipFile(path)
    except Exception:
        continue
    for n, info in enumerate(archive.infolist()):
        if info.compress_type not in targets or info.file_size > 1 << 20:
            continue
        at = info.header_offset
        name_len, extra_len = struct.unpack("<HH", raw[at + 26:at + 30])
        start = at + 30 + name_len + extra_len
        stream = raw[start:start + info.compress_size]
        flags = info.flag_bits if info.compress_type == 6 else info.compress_type - 2
        seed = bytes([flags & 0xFF]) + info.file_size.to_bytes(3, "little") + stream
        out = os.path.join(out_dir, targets[info.compress_type], f"{file}.{n}")
        open(out, "wb").write(seed)
