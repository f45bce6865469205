"""Turns krtool's JSON lines into a readable listing for the demo."""
import json
import sys

for line in sys.stdin:
    line = line.strip()
    if not line:
        continue
    try:
        item = json.loads(line)
    except json.JSONDecodeError:
        print(line)
        continue
    if "op" in item:
        if item["op"] in (256, 512):
            mark = "[deleted] " if item.get("deleted") else "          "
            print(f"{mark}{item.get('path') or item.get('name')}  ({item.get('size', 0)} bytes)")
        elif item["op"] == 1 and item.get("deleted"):
            print(f"[deleted] {item.get('path') or item.get('name')}\\  (folder)")
    elif "files" in item:
        print(f"\n{item['files']} files ({item['deleted']} deleted items) in {item['folders']} folders, "
              f"{item['seconds']:.2f} s")
    elif "recovered" in item:
        print(f"{item['recovered']} files recovered, {item['failed']} failed")
    elif "failed_item" in item:
        print(f"could not recover {item['failed_item']}")
