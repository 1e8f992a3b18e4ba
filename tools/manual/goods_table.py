#!/usr/bin/env python3
"""Writes the table of goods and their descriptions into the manual.

The table lists, for every quarter in the order of data/locations.txt, each
good of its marketplace with its whole description, as the game shows it in
the description lines and their tooltips. It sits in manual/manual.html
between the lines <!-- goods:begin --> and <!-- goods:end -->.

    tools/manual/goods_table.py            rewrite the table from data/
    tools/manual/goods_table.py --check    exit 1 if the manual is out of date
"""
import html
import pathlib
import sys

ROOT = pathlib.Path(__file__).resolve().parents[2]
DATA = ROOT / "data"
MANUAL = ROOT / "manual" / "manual.html"
BEGIN, END = "<!-- goods:begin -->", "<!-- goods:end -->"


def lines(path):
    return path.read_bytes().decode("utf-8").replace("\r\n", "\n").split("\n")


def marketplace(quarter):
    """(name, description) of every good of a quarter, in file order."""
    text = lines(DATA / quarter / "marketplace.txt")
    count = int(text[0])
    goods, i = [], 1
    for _ in range(count):
        while text[i] == "":
            i += 1
        name, _numbers, description = text[i], text[i + 1], text[i + 2]
        goods.append((name, description))
        i += 3
    return goods


def table():
    text = lines(DATA / "locations.txt")
    quarters = [name for name in text[1:1 + int(text[0])]]
    out = [BEGIN]
    for quarter in quarters:
        out.append(f'<h3>{html.escape(quarter)}</h3>')
        out.append('<table class="goods">')
        out.append("  <thead><tr><th>Goods</th><th>Description</th></tr></thead>")
        out.append("  <tbody>")
        for name, description in marketplace(quarter):
            out.append(f"    <tr><td>{html.escape(name)}</td><td>{html.escape(description)}</td></tr>")
        out.append("  </tbody>")
        out.append("</table>")
    out.append(END)
    return "\n".join(out)


def main():
    manual = MANUAL.read_text(encoding="utf-8")
    start, stop = manual.find(BEGIN), manual.find(END)
    if start < 0 or stop < start:
        sys.exit(f"{MANUAL}: no {BEGIN} ... {END} block")
    updated = manual[:start] + table() + manual[stop + len(END):]
    if "--check" in sys.argv[1:]:
        if updated != manual:
            sys.exit(f"{MANUAL}: the table of goods is out of date; run {sys.argv[0]}")
        return
    MANUAL.write_text(updated, encoding="utf-8")


if __name__ == "__main__":
    main()
