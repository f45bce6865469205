"""Compares the files a recovery wrote with the originals of a demo medium.

  check-recovered.py [--strict] FILES-LIST FOLDER

FILES-LIST holds one line per original: its SHA-256, its size and its path on
the medium. Every file below FOLDER is either the same as an original, or
begins with one (a file carved by its content runs on over the sectors after
its end), or matches none. Prints one line per file and a summary; with
--strict it exits with status 1 unless every original came back byte for
byte and every file written is or begins with an original.
"""
import hashlib
import os
import sys


def read_originals(path):
    originals = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            digest, size, name = line.split(" ", 2)
            originals.append((digest, int(size), name))
    return originals


def digest_of(data):
    return hashlib.sha256(data).hexdigest()


def compare(data, originals):
    """Returns ("same" | "begins" | "none", original name or "")."""
    whole = digest_of(data)
    for digest, _, name in originals:
        if digest == whole:
            return "same", name
    for digest, size, name in sorted(originals, key=lambda o: -o[1]):
        if size < len(data) and digest_of(data[:size]) == digest:
            return "begins", name
    return "none", ""


def main(argv):
    strict = "--strict" in argv
    args = [a for a in argv if a != "--strict"]
    if len(args) != 2:
        print(__doc__.strip().splitlines()[2].strip(), file=sys.stderr)
        return 2
    originals = read_originals(args[0])
    folder = args[1]
    found = set()
    counts = {"same": 0, "begins": 0, "none": 0}
    for top, _, names in sorted(os.walk(folder)):
        for name in sorted(names):
            path = os.path.join(top, name)
            with open(path, "rb") as f:
                data = f.read()
            verdict, original = compare(data, originals)
            counts[verdict] += 1
            shown = os.path.relpath(path, folder)
            if verdict == "same":
                found.add(original)
                print(f"  identical        {shown}  ({len(data)} bytes, the original {original})")
            elif verdict == "begins":
                size = next(o[1] for o in originals if o[2] == original)
                print(f"  original + more  {shown}  (the original {original}, then {len(data) - size} bytes after it)")
            else:
                print(f"  no original      {shown}  ({len(data)} bytes)")
    missing = [o[2] for o in originals if o[2] not in found]
    total = sum(counts.values())
    print(f"{total} files written: {counts['same']} identical to an original, {counts['begins']} begin with one, "
          f"{counts['none']} match none; {len(originals) - len(missing)} of {len(originals)} originals came back "
          f"byte for byte")
    for name in missing:
        print(f"  not recovered whole: {name}")
    if strict and (missing or counts["none"]):
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
