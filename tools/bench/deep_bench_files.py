#!/usr/bin/env python3
"""Makes the files of the deep-scan benchmark's camera card: POOL/old holds
what the card held before its format, POOL/new what was written after it.
Exif photos as cameras write them (APP1 first, no JFIF), MP3s without tags,
FLAC with the encoder's default block size, Matroska, PDFs, docx and xlsx
packages, and ZIP archives; counts scale with the card's size. The same
seeds give the same files, but for the dates the tools stamp into them.

  deep_bench_files.py POOL SIZE_MIB
Uses convert (imagemagick), exiftool, lame, flac, mkvmerge and gs."""

import array
import io
import math
import os
import random
import subprocess
import sys
import zipfile

WORDS = ("holiday beach family report budget quarter meeting garden river mountain letter invoice summer "
         "winter project draft final review music album travel camera photo museum station harbour").split()


def run(*args, cwd):
    subprocess.run(list(args), cwd=cwd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def text(rng, words):
    return " ".join(rng.choice(WORDS) for _ in range(words))


def photo(work, name, rng):
    """A 5-megapixel photo with a camera's Exif segment first."""
    run("convert", "-seed", str(rng.randrange(1 << 30)), "-size", "2592x1944", "plasma:", "-attenuate", "0.4",
        "+noise", "Gaussian", "-quality", "90", name, cwd=work)
    run("exiftool", "-q", "-overwrite_original", "-JFIF:all=", "-Make=Vaultiq Optics", "-Model=VQ-5",
        "-DateTimeOriginal=2023:07:%02d 10:%02d:00" % (rng.randrange(1, 29), rng.randrange(60)), name, cwd=work)


def wave(path, seconds, rng):
    """A stereo 44.1 kHz piece of tones with a little noise."""
    rate = 44100
    tones = [rng.uniform(110, 880) for _ in range(3)]
    samples = array.array("h")
    for i in range(int(seconds * rate)):
        t = i / rate
        v = sum(math.sin(2 * math.pi * f * t) for f in tones) / 3 * 9000 + rng.gauss(0, 600)
        samples.append(int(max(-32767, min(32767, v))))
        samples.append(int(max(-32767, min(32767, v * 0.8))))
    data = samples.tobytes()
    header = (b"RIFF" + (36 + len(data)).to_bytes(4, "little") + b"WAVEfmt " + (16).to_bytes(4, "little") +
              (1).to_bytes(2, "little") + (2).to_bytes(2, "little") + rate.to_bytes(4, "little") +
              (rate * 4).to_bytes(4, "little") + (4).to_bytes(2, "little") + (16).to_bytes(2, "little") +
              b"data" + len(data).to_bytes(4, "little"))
    with open(path, "wb") as f:
        f.write(header + data)


def pdf(work, name, rng):
    pages = []
    for _ in range(rng.randint(2, 8)):
        lines = " ".join("72 %d moveto (%s) show" % (740 - 14 * k, text(rng, 9)) for k in range(48))
        shapes = " ".join("%d %d %d %d rectfill" % (rng.randrange(500), rng.randrange(700), rng.randrange(90),
                                                     rng.randrange(90)) for _ in range(30))
        pages.append("/Helvetica findfont 11 scalefont setfont %s 0.8 setgray %s 0 setgray showpage" % (lines, shapes))
    with open(os.path.join(work, "pages.ps"), "w") as f:
        f.write("\n".join(pages) + "\n")
    run("gs", "-q", "-dBATCH", "-dNOPAUSE", "-sDEVICE=pdfwrite", "-sOutputFile=" + name, "pages.ps", cwd=work)
    os.remove(os.path.join(work, "pages.ps"))


def package(path, members):
    """A ZIP package written as office programs write them: [Content_Types].xml
    first, everything deflated."""
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in members:
            z.writestr(zipfile.ZipInfo(name, date_time=(2023, 7, 1, 12, 0, 0)), data, zipfile.ZIP_DEFLATED)


def docx(path, rng, picture):
    body = "".join("<w:p><w:r><w:t>%s</w:t></w:r></w:p>" % text(rng, 40) for _ in range(rng.randint(200, 900)))
    package(path, [
        ("[Content_Types].xml", '<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/'
                                '2006/content-types"/>'),
        ("_rels/.rels", "<Relationships/>"),
        ("word/document.xml", '<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">'
                              "<w:body>%s</w:body></w:document>" % body),
        ("word/styles.xml", "<w:styles/>"),
        ("word/media/image1.jpeg", picture),
        ("docProps/core.xml", "<cp:coreProperties/>"),
    ])


def xlsx(path, rng):
    rows = "".join('<row r="%d">%s</row>' % (r, "".join('<c><v>%d</v></c>' % rng.randrange(10 ** 6)
                                                       for _ in range(12)))
                   for r in range(1, rng.randint(2000, 9000)))
    package(path, [
        ("[Content_Types].xml", '<?xml version="1.0"?><Types/>'),
        ("_rels/.rels", "<Relationships/>"),
        ("xl/workbook.xml", "<workbook/>"),
        ("xl/worksheets/sheet1.xml", "<worksheet><sheetData>%s</sheetData></worksheet>" % rows),
        ("docProps/app.xml", "<Properties/>"),
    ])


def archive(path, rng, pictures):
    """What people zip: notes, and photos stored as they are."""
    with zipfile.ZipFile(path, "w") as z:
        for k in range(rng.randint(2, 6)):
            z.writestr(zipfile.ZipInfo("notes/%02d.txt" % k, date_time=(2023, 7, 1, 12, 0, 0)),
                       text(rng, rng.randint(2000, 40000)), zipfile.ZIP_DEFLATED)
        for k, picture in enumerate(pictures):
            z.writestr(zipfile.ZipInfo("photos/IMG_%04d.JPG" % k, date_time=(2023, 7, 1, 12, 0, 0)), picture,
                       zipfile.ZIP_STORED)


def make(folder, counts, rng, prefix):
    os.makedirs(folder, exist_ok=True)
    photos = []
    for i in range(counts["jpg"]):
        name = "%sIMG_%04d.JPG" % (prefix, i)
        photo(folder, name, rng)
        photos.append(name)
    read = lambda name: open(os.path.join(folder, name), "rb").read()
    for i in range(counts["mp3"] + counts["flac"] + counts["mkv"]):
        wave(os.path.join(folder, "tone.wav"), rng.uniform(8, 30), rng)
        if i < counts["mp3"]:
            run("lame", "--quiet", "tone.wav", "%sTrack %02d.mp3" % (prefix, i), cwd=folder)
        elif i < counts["mp3"] + counts["flac"]:
            run("flac", "-s", "-o", "%sTrack %02d.flac" % (prefix, i), "tone.wav", cwd=folder)
        else:
            run("lame", "--quiet", "tone.wav", "sound.mp3", cwd=folder)
            run("mkvmerge", "-q", "-o", "%sClip %02d.mkv" % (prefix, i), "sound.mp3", cwd=folder)
            os.remove(os.path.join(folder, "sound.mp3"))
    os.remove(os.path.join(folder, "tone.wav"))
    for i in range(counts["pdf"]):
        pdf(folder, "%sPaper %02d.pdf" % (prefix, i), rng)
    for i in range(counts["docx"]):
        docx(os.path.join(folder, "%sLetter %02d.docx" % (prefix, i)), rng, read(rng.choice(photos)))
    for i in range(counts["xlsx"]):
        xlsx(os.path.join(folder, "%sSheet %02d.xlsx" % (prefix, i)), rng)
    for i in range(counts["zip"]):
        archive(os.path.join(folder, "%sPack %02d.zip" % (prefix, i)), rng,
                [read(p) for p in rng.sample(photos, rng.randint(0, 2))])


def main():
    pool, size_mib = sys.argv[1], int(sys.argv[2])
    scale = size_mib / 256
    count = lambda n: max(1, round(n * scale))
    rng = random.Random(43)
    make(os.path.join(pool, "old"), {"jpg": count(40), "mp3": count(14), "flac": count(6), "mkv": count(6),
                                     "pdf": count(16), "docx": count(8), "xlsx": count(8), "zip": count(10)}, rng, "")
    make(os.path.join(pool, "new"), {"jpg": count(12), "mp3": count(3), "flac": count(1), "mkv": count(1),
                                     "pdf": count(3), "docx": count(2), "xlsx": count(2), "zip": count(2)}, rng, "N")


if __name__ == "__main__":
    sys.exit(main())
