#!/usr/bin/env python3
"""Writes the fuzz targets' seed corpus (tools/fuzz/corpus) from the committed
fixture images: boot sectors, a FAT16 root directory with its FAT and first
clusters, an exFAT root directory with its FAT, NTFS FILE records, and the
first bytes of content-identification samples.
Run from the source tree's root: tools/fuzz/make-seeds.py"""

import lzma
import os
import struct
import tarfile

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


if __name__ == "__main__":
    boot_sectors()
    fat_directory()
    exfat_entry_set()
    ntfs_file_records()
    identify_content()
