#!/usr/bin/env python3
"""Writes the fuzz targets' seed corpus (tools/fuzz/corpus) from the committed
fixture images: boot sectors, a FAT16 root directory with its FAT and first
clusters, an exFAT root directory with its FAT, NTFS FILE records, the LZNT1
units of compressed NTFS files, the first bytes of content-identification
samples and raster images; and from hand-built structures: NTFS journals,
partition tables, the browser host's IPC messages and a signed cabinet (made
with gcab, osslsigncode and openssl, whatever key they are given), cookie
texts, account-pipe streams, page calls, settings and INI files and a small
ELF file with the version note.
Run from the source tree's root: tools/fuzz/make-seeds.py"""

import json
import lzma
import os
import struct
import subprocess
import tarfile
import tempfile
import zlib

FIXTURES = "tools/fixtures"
CORPUS = "tools/fuzz/corpus"


def image(name):
    with lzma.open(os.path.join(FIXTURES, name + ".img.xz")) as f:
        return f.read()


def write(target, name, data):
    folder = os.path.join(CORPUS, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def boot_sectors():
    for name in ["ntfs/basic", "ntfs/rec4k", "fat/fat16", "fat/fat32", "fat/fat32-4k", "exfat/basic"]:
        write("boot_sector", name.replace("/", "-"), image(name)[:512])


def fat_directory():
    # The layout fuzz_fat_directory expects: 64 root entries, 2 KiB of FAT,
    # then clusters from 2 on (the fixture's clusters are 2 KiB too).
    img = image("fat/fat16")
    bps, spc, reserved, fats, root_entries, fat_sectors = struct.unpack_from("<HBHBHxxxH", img, 11)
    assert bps == 512 and spc == 4
    fat = reserved * bps
    root = fat + fats * fat_sectors * bps
    data = root + root_entries * 32
    write("fat_directory", "fat16", img[root:root + 64 * 32] + img[fat:fat + 2048] + img[data:data + 32 * 1024])


def exfat_entry_set():
    # 256 bytes of FAT, the split byte, then the root directory's cluster.
    img = image("exfat/basic")
    (fat_offset,) = struct.unpack_from("<I", img, 0x50)
    (heap,) = struct.unpack_from("<I", img, 0x58)
    (root,) = struct.unpack_from("<I", img, 0x60)
    sector = 1 << img[0x6C]
    cluster = sector << img[0x6D]
    root_at = heap * sector + (root - 2) * cluster
    fat = img[fat_offset * sector:fat_offset * sector + 256]
    write("exfat_entry_set", "basic-root", fat + bytes([3]) + img[root_at:root_at + cluster])


def ntfs_file_records():
    for name, records in [("ntfs/basic", [0, 5, 64, 65, 66, 67]), ("ntfs/rec4k", [0, 64])]:
        img = image(name)
        bps, spc = struct.unpack_from("<HB", img, 11)
        mft = struct.unpack_from("<Q", img, 0x30)[0] * bps * spc
        code = struct.unpack_from("<b", img, 0x40)[0]
        size = 1 << -code if code < 0 else code * bps * spc
        for n in records:
            record = img[mft + n * size:mft + (n + 1) * size]
            if record[:4] == b"FILE":
                write("ntfs_file_record", "%s-%d" % (name.replace("/", "-"), n), record)


def identify_content():
    # One sample of each container and a few of each family, cut to 4 KiB.
    wanted = ["letter.docx", "sheet.xlsx", "book.epub", "near-letter.odt", "app.jar", "map.xmind", "empty.zip",
              "letter.doc", "sheet.xls", "mail.msg", "old.compound", "image.png", "image.ppm", "image.tga",
              "tone.aac", "clip.mp4", "packed.cab", "program.exe", "drawing-caps.svg", "mail.eml"]
    with tarfile.open(os.path.join(FIXTURES, "deep", "samples.tar.xz")) as tar:
        for name in wanted:
            data = tar.extractfile("samples/" + name).read()
            write("identify_content", name, data[:4096])


def ntfs_volume(name):
    """The image, its cluster size, the MFT's offset and the record size."""
    img = image(name)
    bps, spc = struct.unpack_from("<HB", img, 11)
    cluster = bps * spc
    mft = struct.unpack_from("<Q", img, 0x30)[0] * cluster
    code = struct.unpack_from("<b", img, 0x40)[0]
    size = 1 << -code if code < 0 else code * cluster
    return img, cluster, mft, size


def repaired(record):
    """A FILE record with its update sequence applied."""
    record = bytearray(record)
    usa_offset, usa_count = struct.unpack_from("<HH", record, 4)
    for i in range(1, usa_count):
        if i * 512 <= len(record):
            record[i * 512 - 2:i * 512] = record[usa_offset + 2 * i:usa_offset + 2 * i + 2]
    return bytes(record)


def attributes(record):
    at = struct.unpack_from("<H", record, 0x14)[0]
    while at + 8 <= len(record):
        kind, length = struct.unpack_from("<II", record, at)
        if kind == 0xFFFFFFFF or length == 0:
            return
        yield kind, record[at:at + length]
        at += length


def file_name(record):
    for kind, attr in attributes(record):
        if kind == 0x30 and attr[8] == 0:
            value = attr[struct.unpack_from("<H", attr, 0x14)[0]:]
            return value[0x42:0x42 + 2 * value[0x40]].decode("utf-16-le")
    return None


def data_runs(attr):
    """(first cluster or None for a hole, cluster count) of a non-resident attribute."""
    at = struct.unpack_from("<H", attr, 0x20)[0]
    lcn = 0
    while attr[at] != 0:
        length_bytes, offset_bytes = attr[at] & 15, attr[at] >> 4
        count = int.from_bytes(attr[at + 1:at + 1 + length_bytes], "little")
        if offset_bytes:
            lcn += int.from_bytes(attr[at + 1 + length_bytes:at + 1 + length_bytes + offset_bytes], "little",
                                  signed=True)
            yield lcn, count
        else:
            yield None, count
        at += 1 + length_bytes + offset_bytes


def lznt1():
    # The first compressed units (16 clusters holding fewer on disk) of the
    # fixture's compressed files, after two bytes of the unit's size less one.
    img, cluster, mft, size = ntfs_volume("ntfs/basic")
    wanted = {"compressed.txt", "mixed.bin"}
    for n in range(64, 4096):
        record = img[mft + n * size:mft + (n + 1) * size]
        if record[:4] != b"FILE":
            continue
        record = repaired(record)
        name = file_name(record)
        if name not in wanted:
            continue
        for kind, attr in attributes(record):
            if kind != 0x80 or attr[8] == 0 or attr[9] != 0 or attr[0x22] != 4:
                continue
            clusters = []
            for lcn, count in data_runs(attr):
                clusters += [None if lcn is None else lcn + i for i in range(count)]
            units = 0
            for first in range(0, len(clusters), 16):
                held = [c for c in clusters[first:first + 16] if c is not None]
                if 0 < len(held) < 16 and units < 2:
                    data = b"".join(img[c * cluster:(c + 1) * cluster] for c in held)
                    write("lznt1", "%s-%d" % (name, units), struct.pack("<H", 16 * cluster - 1) + data)
                    units += 1


def journal_pages():
    # Journals as NTFS lays them out: two restart pages, two buffer pages,
    # then log pages whose records delete index entries (a file, a folder),
    # release a FILE record, free clusters, end a transaction, and one that
    # spans pages.
    img, cluster, mft, size = ntfs_volume("ntfs/basic")
    released = repaired(img[mft + 64 * size:mft + 65 * size])
    img4k, _, mft4k, size4k = ntfs_volume("ntfs/rec4k")
    long_image = repaired(img4k[mft4k + 64 * size4k:mft4k + 65 * size4k])

    def align8(n):
        return (n + 7) // 8 * 8

    def record(lsn, previous, redo_op, undo_op, redo=b"", undo=b"", flags=0):
        redo_offset = 0x0C
        undo_offset = align8(redo_offset + len(redo))
        client = align8(undo_offset + len(undo))
        out = bytearray(0x30 + client)
        struct.pack_into("<QQQI", out, 0, lsn, previous, 0, client)
        struct.pack_into("<IIH", out, 0x20, 1, 0, flags)
        struct.pack_into("<HHHHHH", out, 0x30, redo_op, undo_op, redo_offset, len(redo), undo_offset, len(undo))
        out[0x30 + redo_offset:0x30 + redo_offset + len(redo)] = redo
        out[0x30 + undo_offset:0x30 + undo_offset + len(undo)] = undo
        return bytes(out)

    def index_entry(own, parent, name, size, flags):
        out = bytearray(align8(0x52 + 2 * len(name)))
        struct.pack_into("<IHHHH", out, 0, own, 0, 1, len(out), 0x42 + 2 * len(name))
        struct.pack_into("<IH", out, 0x10, parent, 0)
        t = 132223104000000000
        struct.pack_into("<QQQQQQI", out, 0x18, t, t + 1, t + 2, t + 3, align8(size), size, flags)
        out[0x50] = len(name)
        out[0x51] = 1
        out[0x52:] = name.encode("utf-16-le").ljust(len(out) - 0x52, b"\0")
        return bytes(out)

    def page(page_size, records, next_record, last_lsn, sequence=7):
        out = bytearray(page_size)
        out[0:4] = b"RCRD"
        for at, r in records:
            out[at:at + len(r)] = r[:page_size - at]
        count = page_size // 512 + 1
        struct.pack_into("<HHQ", out, 4, 0x28, count, last_lsn)
        struct.pack_into("<H", out, 0x18, next_record)
        struct.pack_into("<Q", out, 0x20, last_lsn)
        struct.pack_into("<H", out, 0x28, sequence)
        for i in range(1, count):
            out[0x28 + 2 * i:0x2A + 2 * i] = out[i * 512 - 2:i * 512]
            struct.pack_into("<H", out, i * 512 - 2, sequence)
        return bytes(out)

    def journal(page_size, pages, current_lsn):
        first = max(2 * 4096, 4 * page_size)
        out = bytearray(first)
        for which in (0, 1):
            at = which * 4096
            out[at:at + 4] = b"RSTR"
            struct.pack_into("<IH", out, at + 0x14, page_size, 0x30)
            struct.pack_into("<Q", out, at + 0x30, current_lsn)
        return bytes(out) + b"".join(pages)

    def laid_out(records, start=0x40):
        placed, at = [], start
        for r in records:
            placed.append((at, r))
            at = align8(at + len(r))
        return placed, placed[-1][0] if placed else start

    ops = dict(noop=0, compensation=1, deallocate=3, add_root=0x0C, delete_root=0x0D, add_alloc=0x0E,
               delete_alloc=0x0F, set_bits=0x15, clear_bits=0x16, forget=0x1B, init=2)
    chain = [
        record(1000, 0, ops["delete_alloc"], ops["add_alloc"], undo=index_entry(64, 5, "report.txt", 5000, 0x20)),
        record(1001, 1000, ops["clear_bits"], ops["set_bits"], redo=struct.pack("<II", 300, 4)),
        record(1002, 1001, ops["forget"], ops["compensation"]),
        record(1003, 0, ops["delete_root"], ops["add_root"], undo=index_entry(70, 5, "old", 0, 0x10000000)),
        record(1004, 1003, ops["forget"], ops["compensation"]),
        record(1005, 0, ops["noop"], ops["deallocate"], undo=released),
        record(1006, 0, ops["add_alloc"], ops["delete_alloc"], redo=index_entry(71, 70, "new.txt", 10, 0x20)),
    ]
    placed, last = laid_out(chain)
    write("journal_pages", "records-4k", journal(4096, [page(4096, placed, last, 1006)], 1006))

    spanning = record(1010, 0, ops["noop"], ops["deallocate"], undo=long_image, flags=1)
    before, _ = laid_out(chain[:2])
    at = align8(before[-1][0] + len(chain[1]))
    held = 4096 - at
    pages = [page(4096, before + [(at, spanning)], at, 1010)]
    done = held
    while done < len(spanning):
        piece = spanning[done:done + 4096 - 0x40]
        pages.append(page(4096, [(0x40, piece)], 0x40, 1010))
        done += len(piece)
    write("journal_pages", "spanning-4k", journal(4096, pages, 1010))

    small, last = laid_out(chain[:3])
    write("journal_pages", "records-512", journal(512, [page(512, small, last, 1002)], 1002))


def partition_table():
    # Small disks: an MBR with two primaries and an extended partition of two
    # logical ones, and a GPT with two partitions.
    def mbr_entry(kind, first, count, boot=0):
        return struct.pack("<B3sB3sII", boot, b"\xfe\xff\xff", kind, b"\xfe\xff\xff", first, count)

    def boot_record(entries):
        out = bytearray(512)
        for i, e in enumerate(entries):
            out[446 + 16 * i:462 + 16 * i] = e
        out[510:512] = b"\x55\xaa"
        return out

    sectors = 256
    disk = bytearray(512 * sectors)
    disk[0:512] = boot_record([mbr_entry(0x07, 8, 32, 0x80), mbr_entry(0x0C, 40, 40), mbr_entry(0x0F, 96, 128)])
    # The chain: each record in the sector before its logical partition,
    # pointing at the next relative to the extended partition's start.
    disk[96 * 512:97 * 512] = boot_record([mbr_entry(0x07, 1, 40), mbr_entry(0x05, 48, 60)])
    disk[144 * 512:145 * 512] = boot_record([mbr_entry(0x83, 1, 59)])
    struct.pack_into("<I", disk, 440, 0x1234ABCD)
    write("partition_table", "mbr-logical", bytes(disk))

    sectors = 128
    disk = bytearray(512 * sectors)
    disk[0:512] = boot_record([mbr_entry(0xEE, 1, sectors - 1)])
    entries = bytearray(128 * 128)
    basic = bytes.fromhex("a2a0d0ebe5b9334487c068b6b72699c7")
    linux = bytes.fromhex("af3dc60f838472478e793d69d8477de4")
    for i, (kind, first, last, name) in enumerate([(basic, 34, 63, "data"), (linux, 64, 94, "home")]):
        e = bytearray(128)
        e[0:16] = kind
        e[16:32] = bytes(range(i * 16, i * 16 + 16))
        struct.pack_into("<QQQ", e, 32, first, last, 0)
        e[56:56 + 2 * len(name)] = name.encode("utf-16-le")
        entries[128 * i:128 * (i + 1)] = e

    def header(mine, other, entries_lba):
        h = bytearray(92)
        h[0:8] = b"EFI PART"
        struct.pack_into("<IIII", h, 8, 0x10000, 92, 0, 0)
        struct.pack_into("<QQQQ", h, 24, mine, other, 34, sectors - 34)
        h[56:72] = bytes(range(0x40, 0x50))
        struct.pack_into("<QIII", h, 72, entries_lba, 128, 128, zlib.crc32(entries))
        struct.pack_into("<I", h, 16, zlib.crc32(h))
        return bytes(h).ljust(512, b"\0")

    disk[512:1024] = header(1, sectors - 1, 2)
    disk[1024:1024 + len(entries)] = entries
    disk[(sectors - 33) * 512:(sectors - 1) * 512] = entries
    disk[(sectors - 1) * 512:] = header(sectors - 1, 1, sectors - 33)
    write("partition_table", "gpt", bytes(disk))


def cab_signature():
    # A cabinet of one file signed with a throwaway key: the parser reads
    # only where the signature lies, not whose it is.
    with tempfile.TemporaryDirectory() as tmp:
        def run(*args):
            subprocess.run(args, cwd=tmp, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        with open(os.path.join(tmp, "readme.txt"), "w") as f:
            f.write("Vaultiq update\n" * 40)
        run("openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "key.pem", "-out", "cert.pem",
            "-days", "3650", "-subj", "/CN=Vaultiq fuzz seed")
        run("gcab", "-c", "-z", "plain.cab", "readme.txt")
        run("osslsigncode", "sign", "-certs", "cert.pem", "-key", "key.pem", "-h", "sha256", "-in", "plain.cab",
            "-out", "signed.cab")
        with open(os.path.join(tmp, "signed.cab"), "rb") as f:
            write("cab_signature", "signed", f.read())


def ipc_message():
    # Messages of the browser host's pipe: 16-byte header, then items of a
    # 16-byte header (item size, payload length, 8 reserved bytes) each.
    def item(payload, terminator=0):
        return struct.pack("<II8x", 16 + len(payload) + terminator, len(payload)) + payload + b"\0" * terminator

    def name(text):
        return item(text.encode("ascii"), 1)

    def text(value):
        return item(value.encode("utf-16-le"), 2)

    def u16(v):
        return item(struct.pack("<H", v))

    def u32(v):
        return item(struct.pack("<I", v))

    def u64(v):
        return item(struct.pack("<Q", v))

    def message(items, request_id=0):
        body = b"".join(items)
        return struct.pack("<IIQ", 16 + len(body), len(body), request_id) + body

    write("ipc_message", "reply", message([name("ReplyIpcMessage"), u64(7), u32(0x80004001)]))
    write("ipc_message", "create-view", message([name("IPC_Process_CreateView"), u32(3), u64(0x77)] +
                                                [u32(0)] * 4 + [text('{"url":"https://a.test/"}')], 9))
    write("ipc_message", "display-change",
          message([name("IPC_ViewHost_OnDisplayChange"), u32(5), u64(24), u16(1024), u16(768)]))
    write("ipc_message", "init-ready", message([name("IPC_WebViewServerInstance_OnInitReady"),
                                                item(u32(0x3F800000)), u64(0x3FF4000000000000)]))
    write("ipc_message", "app-cmd-invoke", message([name("IPC_ViewHost_AppCmdInvoke"), u32(5), text("a"),
                                                    text("openUrl"), text('["x","{}"]'), text("")]))
    # Found by the fuzzer: nothing at all, and an event whose last items are
    # missing (a reader once formed a pointer from the missing item).
    write("ipc_message", "found-empty", b"")
    write("ipc_message", "found-display-change-short", message([name("IPC_ViewHost_OnDisplayChange"), u32(5)]))
    write("ipc_message", "navigate-error", message([name("IPC_ViewHost_OnNavigateError"), u32(5), item(b""),
                                                    text("https://a.test/"), text("x"), u32(404), item(b"")]))


def raster_decoder():
    # The fixture samples the decoder reads, whole.
    wanted = ["image.png", "image.jpg", "image.bmp", "image.gif"]
    with tarfile.open(os.path.join(FIXTURES, "deep", "samples.tar.xz")) as tar:
        for name in wanted:
            write("raster_decoder", name, tar.extractfile("samples/" + name).read())


def cookie_text():
    write("cookie_text", "set", b"cookie[0]: sid=abc; domain=a.test; path=/; secure; httponly\n"
          b"cookie[1]: lang=en; expires=Wed, 21 Oct 2026 07:28:00 GMT\ncookie[2]: token\n")
    write("cookie_text", "line-utf16", "x=\u4e2d; Path=/p ; DOMAIN=b.test; other=9".encode("utf-16-le"))


def user_pipe_frames():
    # The first byte picks the size of each read less one; then frames of a
    # 20-byte header ("PIPM", payload length, three zero words) and a JSON
    # envelope each.
    def frame(payload):
        return struct.pack("<4sI12x", b"PIPM", len(payload)) + payload

    def envelope(kind, code_key, code, params):
        return json.dumps({"params": params, "pipeMsgType": kind, code_key: code}).encode()

    register = envelope(1, "msgInfoType", 0, {"appName": "Vaultiq", "appGroup": "g", "appTaskBarIndex": 2,
                                              "appTrayInstance": True, "appVersion": "8.1.0"})
    login = envelope(0, "commandType", 0, {"hWnd": 0x2a00007, "topmost": False, "wndTitle": "Sign in",
                                           "traceID": "t1", "appName": "Vaultiq", "width": 400, "height": 300})
    custom = envelope(0, "commandType", 87, {"url": "https://a.test/", "functionName": "f", "traceID": "t2",
                                             "appName": "Vaultiq", "hWnd": 5, "width": 1.0, "topmost": True})
    logout = envelope(0, "commandType", 1, {"traceID": "t3", "appName": "Vaultiq", "appGroup": "g"})
    query = envelope(2, "queryType", 1, {"traceID": "t4", "funcName": "cloud", "behavior": 1})
    write("user_pipe_frames", "messages-in-small-reads", bytes([6]) + b"".join(
        frame(m) for m in [register, login, custom, logout, query]))
    write("user_pipe_frames", "whole-then-bad-magic", bytes([255]) + frame(login) + b"PIPX" + bytes(16))
    write("user_pipe_frames", "empty-and-not-json", bytes([0]) + frame(b"") + frame(b"{\"pipeMsgType\": ") +
          frame(b"[1, 2]"))
    # Found by the fuzzer: frames coming in a byte a read (each read once
    # cost a fresh buffer, of a chunk or of the whole frame; the seed above
    # is the small case). The frame is a few chunks long, not the largest,
    # so that the fuzzer's runs from it stay quick.
    write("user_pipe_frames", "found-large-frame-trickling", bytes([0]) + struct.pack("<4sI12x", b"PIPM", 200 << 10) +
          bytes(300))


def page_bridge_json():
    # The key's line, then the call's arguments.
    calls = [("openUrl", {"url": "https://a.test/x", "callbackName": "cb"}),
             ("setWindowSize", {"width": 640, "height": 480, "callbackName": 7}),
             ("fireEvent", {"event": 3, "data": {"a": 1}, "appName": ["Vaultiq", 5]}),
             ("openLoginWnd", {"hWnd": 42, "topmost": True, "wndTitle": "t", "traceID": "x", "width": 1}),
             ("openCustomWnd", {"url": "https://a.test/", "functionName": "f", "traceID": "x"}),
             ("encryptData", {"method": "m", "params": {"k": "v"}}),
             ("decryptData", {"params": {"k": "v"}}),
             ("downloadFile", {"url": "https://a.test/f.bin", "fileName": "../f.bin"}),
             ("getHttpRequest", {"url": "https://a.test/api", "post_data": "a=1", "callbackName": "h"}),
             ("registerLoginNotify", {"callbackName": "onLogin"}),
             ("switchWndVisible", {"visible": 18446744073709551615}),
             ("getSystemInfo", {"callbackName": "s"})]
    for key, args in calls:
        write("page_bridge_json", key, key.encode() + b"\n" + json.dumps(args).encode())
    # Arguments nested 5,000 deep once stopped the service.
    write("page_bridge_json", "nested-5000-deep", b"openUrl\n" + b"[" * 5000)


def settings_json():
    hive = {"format": 1, "keys": [
        {"key": "Software\\Corvix\\Vaultiq\\Config", "values": [
            {"name": "Count", "type": "dword", "data": 7},
            {"name": "", "type": "string", "data": "\u4e2d"},
            {"name": "Blob", "type": "binary", "data": "00ff10"},
            {"name": "count", "type": "dword", "data": 8},
            {"name": "Bad", "type": "dword", "data": "seven"},
            {"type": "string"}]},
        {"key": "\\software\\corvix\\\\vaultiq\\config\\", "values": [{"name": "x", "type": "string", "data": ""}]},
        {"key": "Other", "values": []}]}
    write("settings_json", "hive", json.dumps(hive, indent=1).encode())
    # Found by the fuzzer: a value reads cannot reach, named with bytes that
    # are no UTF-8 (it was once written back changed).
    write("settings_json", "found-name-not-utf8",
          b'{"keys": [{"key": "Old", "values": [{"name": "old\xc3\x28\xdb\xd0", "type": "dwoeven"}]}]}')


def ini_file():
    body = ("top=ignored\r\n; comment\r\n[Runtime\\KnownDLLs]\r\n  ZelBase.dll = a.so;b.so  \r\nbare line\r\n"
            "[Environment]\rProductType=\"Wardline\"\rNumber=-0x7fffffff0\rName=\u4e2d\u6587\n[environment]\nx=1\n"
            "[unclosed\nu=6\n")
    write("ini_file", "utf8", body.encode())
    write("ini_file", "utf16", b"\xff\xfe" + body.encode("utf-16-le"))


def version_note():
    # An ELF64 file of three sections: none, a note section holding another
    # note and ours, and a note section that runs past the file.
    def note(name, kind, data):
        padded = name + b"\0" * (-len(name) % 4)
        return struct.pack("<III", len(name), len(data), kind) + padded + data + b"\0" * (-len(data) % 4)

    notes = note(b"GNU\0", 3, bytes(20)) + note(b"Vaultiq\0", 1, struct.pack("<4I", 8, 1, 0, 42))
    notes_at = 64
    table_at = notes_at + len(notes)

    def section(kind, offset, size):
        return struct.pack("<IIQQQQIIQQ", 0, kind, 0, 0, offset, size, 0, 0, 4, 0)

    table = section(0, 0, 0) + section(7, notes_at, len(notes)) + section(7, table_at, 4096)
    header = b"\x7fELF" + bytes([2, 1, 1]) + bytes(9) + struct.pack(
        "<HHIQQQIHHHHHH", 2, 62, 1, 0, 0, table_at, 0, 64, 0, 0, 64, 3, 0)
    write("version_note", "notes", header + notes + table)


if __name__ == "__main__":
    boot_sectors()
    fat_directory()
    exfat_entry_set()
    ntfs_file_records()
    identify_content()
    lznt1()
    journal_pages()
    partition_table()
    cab_signature()
    raster_decoder()
    ipc_message()
    cookie_text()
    user_pipe_frames()
    page_bridge_json()
    settings_json()
    ini_file()
    version_note()
