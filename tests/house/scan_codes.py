#!/usr/bin/env python3
"""The page's scan-code tables against src/pc/scan_codes.h: every key the machine names there must give the
same code from the page (its plain key in SCAN, an 0xE0 key in EXTENDED), and the page's break bit and
extended prefix must be the machine's."""
import pathlib
import re
import sys

top = pathlib.Path(__file__).resolve().parents[2]
header = (top / "src/pc/scan_codes.h").read_text()
page = (top / "web/page/tonvex-page.js").read_text()

# Each name of scan_codes.h: the page's table it is in and the KeyboardEvent.code that gives it.
PAGE_KEY = {
    "esc": ("SCAN", "Escape"),
    "enter": ("SCAN", "Enter"),
    "home": ("EXTENDED", "Home"),
    "up": ("EXTENDED", "ArrowUp"),
    "page_up": ("EXTENDED", "PageUp"),
    "end": ("EXTENDED", "End"),
    "down": ("EXTENDED", "ArrowDown"),
    "page_down": ("EXTENDED", "PageDown"),
}

machine = {name: int(value, 16) for name, value in
           re.findall(r"constexpr\s+std::uint8_t\s+(\w+)\s*=\s*(0x[0-9A-Fa-f]+)\s*;", header)}


def table(name):
    found = re.search(r"const " + name + r" = \{(.*?)\};", page, re.S)
    if not found:
        sys.exit(f"scan codes: the page has no table {name}")
    return {key: int(value, 16) for key, value in re.findall(r"(\w+):\s*(0x[0-9A-Fa-f]+)", found.group(1))}


tables = {"SCAN": table("SCAN"), "EXTENDED": table("EXTENDED")}
bad = []
for constant, code in (("kBreak", r"code \| (0x[0-9A-Fa-f]+)"), ("kExtendedPrefix", r"keys\.push\((0x[0-9A-Fa-f]+)\)")):
    seen = re.search(code, page)
    if constant not in machine or not seen or int(seen.group(1), 16) != machine[constant]:
        bad.append(f"{constant}: the machine's {machine.get(constant)} is not the page's "
                   f"{seen.group(1) if seen else 'nothing'}")
keys = {name: value for name, value in machine.items() if not name.startswith("k")}
if not keys:
    bad.append("no key was read from src/pc/scan_codes.h")
for name, value in sorted(keys.items()):
    if name not in PAGE_KEY:
        bad.append(f"{name}: named in scan_codes.h, but this check does not know the page's key for it")
        continue
    where, key = PAGE_KEY[name]
    got = tables[where].get(key)
    if got != value:
        bad.append(f"{name}: the machine's 0x{value:02X}, the page's {where}.{key} "
                   f"{'missing' if got is None else f'0x{got:02X}'}")
for line in bad:
    print("scan codes:", line)
if bad:
    sys.exit(1)
print(f"scan codes: the page gives the machine's code for its {len(keys)} named keys")
