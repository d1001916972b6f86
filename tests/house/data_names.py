#!/usr/bin/env python3
"""The page's list of the show's data files against src/state/data_files.h: the module and the scene files,
in the show's order, and the files it fetches first among them."""
import pathlib
import re
import sys

top = pathlib.Path(__file__).resolve().parents[2]
header = (top / "src/state/data_files.h").read_text()
page = (top / "web/page/tonvex-page.js").read_text()

module = re.search(r'kModuleFile\s*=\s*"([^"]+)"', header)
scenes = re.search(r"kDataFiles\[\d+\]\s*=\s*\{(.*?)\};", header, re.S)
if not module or not scenes:
    sys.exit("data names: src/state/data_files.h has no kModuleFile or kDataFiles")
show = [module.group(1)] + re.findall(r'\{"([^"]+)",', scenes.group(1))


def page_list(name):
    found = re.search(r"const " + name + r" = \[(.*?)\];", page, re.S)
    if not found:
        sys.exit(f"data names: the page has no list {name}")
    return re.findall(r"'([^']+)'", found.group(1))


files, first = page_list("DATA_FILES"), page_list("FIRST")
bad = []
if files != show:
    bad.append(f"the page's DATA_FILES {files} are not the show's {show}")
if not first or any(name not in show for name in first):
    bad.append(f"the page's FIRST {first} are not all the show's files")
for line in bad:
    print("data names:", line)
if bad:
    sys.exit(1)
print(f"data names: the page names the show's {len(show)} files")
