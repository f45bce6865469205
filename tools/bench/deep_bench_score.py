#!/usr/bin/env python3
"""Scores what krtool and PhotoRec recovered from the deep-scan benchmark's
card against every file written to it (deep-scan-bench.sh).

  deep_bench_score.py WRITTEN.tsv KRTOOL_OUT PHOTOREC_OUT
WRITTEN.tsv: source path, path on the card, and kept, deleted or new."""

import collections
import hashlib
import os
import sys

PACKAGES = ("zip", "docx", "xlsx")
HEAD = 4096


def digest(data):
    return hashlib.sha256(data).hexdigest()


class Output:
    """Every file a tool wrote: by content, and by its first bytes."""

    def __init__(self, folder, carved_only=False):
        self.by_content = set()
        self.by_head = collections.defaultdict(list)
        self.bytes = 0
        for d, _, names in os.walk(folder):
            if carved_only and os.path.basename(d) != "carved":
                continue
            for n in names:
                path = os.path.join(d, n)
                with open(path, "rb") as f:
                    data = f.read()
                self.bytes += len(data)
                self.by_content.add(digest(data))
                self.by_head[digest(data[:HEAD])].append(path)

    def identical(self, data):
        return digest(data) in self.by_content

    def starts_with(self, data):
        for path in self.by_head.get(digest(data[:HEAD]), []):
            with open(path, "rb") as f:
                if f.read(len(data)) == data:
                    return True
        return False


def main():
    written, krtool_out, photorec_out = sys.argv[1:4]
    files = [line.rstrip("\n").split("\t") for line in open(written)]
    krtool = Output(krtool_out)
    carved = Output(krtool_out, carved_only=True)
    photorec = Output(photorec_out)
    rows = collections.defaultdict(collections.Counter)
    missed = []
    original_bytes = 0
    for source, target, state in files:
        data = open(source, "rb").read()
        original_bytes += len(data)
        kind = source.rsplit(".", 1)[1].lower()
        k_identical = krtool.identical(data)
        c_identical = carved.identical(data)
        c_whole = c_identical or (kind not in PACKAGES and carved.starts_with(data))
        k_whole = k_identical or c_whole
        p_identical = photorec.identical(data)
        for key in ((state, kind), ("all", kind), (state, "all"), ("all", "all")):
            rows[key].update(written=1, photorec=int(p_identical), krtool=int(k_identical), krtool_whole=int(k_whole),
                             carved=int(c_identical), carved_whole=int(c_whole))
        if p_identical and not k_whole:
            missed.append("%s (%s)" % (target, state))
    print("state kind written photorec_identical krtool_identical krtool_whole carved_identical carved_whole")
    for (state, kind), c in sorted(rows.items()):
        print(state, kind, c["written"], c["photorec"], c["krtool"], c["krtool_whole"], c["carved"], c["carved_whole"])
    packages = [rows[("all", k)] for k in PACKAGES]
    print()
    print("packages byte-identical: krtool %d (carved %d), photorec %d, of %d" % (
        sum(c["krtool"] for c in packages), sum(c["carved"] for c in packages), sum(c["photorec"] for c in packages),
        sum(c["written"] for c in packages)))
    print("byte-identical with PhotoRec, not whole with krtool: %d" % len(missed))
    for name in missed[:20]:
        print("  " + name)
    print("output bytes over original bytes (%d): krtool %.2f, krtool carved alone %.2f, photorec %.2f" % (
        original_bytes, krtool.bytes / original_bytes, carved.bytes / original_bytes, photorec.bytes / original_bytes))


if __name__ == "__main__":
    sys.exit(main())
