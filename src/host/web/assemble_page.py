#!/usr/bin/python3
"""Puts the page's scripts and the program into the page template: one self-contained file.

The program's WebAssembly (a base64 data URL inside Emscripten's single-file build, with the
embedded files in its data) is taken out of its script, compressed with gzip and put, as
base64, into an element of its own, which start.js unpacks and compiles. The question data
is left to ktd-data page, which writes it into its own element as a class page does.
With --zopfli, the gzip member is Zopfli's: 5 % smaller than zlib's best, at a few seconds
of the build.

  assemble_page.py [--zopfli ZOPFLI] TEMPLATE OUT PROGRAM_SCRIPT START_SCRIPTS... -- PAGE_SCRIPTS...

The start scripts go into the top of the page's head; the page's scripts at the end of its
body.

The page is written in ASCII only: its other characters as character references, and in its
scripts as \\u escapes. A page of ASCII alone is decoded by the browser into strings of one
byte a character, which it parses faster, and the WebAssembly's base64 among them.
"""

import base64
import gzip
import os
import re
import subprocess
import sys

WASM_URL = 'wasmBinaryFile="data:application/octet-stream;base64,'


def gzipped(data, zopfli, scratch):
    if not zopfli:
        return gzip.compress(data, compresslevel=9, mtime=0)
    with open(scratch, "wb") as f:
        f.write(data)
    try:
        return subprocess.run([zopfli, "--gzip", "-c", scratch], check=True, stdout=subprocess.PIPE).stdout
    finally:
        os.remove(scratch)


SCRIPT_OR_STYLE = re.compile(r"(<script\b[^>]*>)(.*?)(</script>)|<style\b[^>]*>.*?</style>", re.S | re.I)


def js_escaped(text):
    return "".join(c if ord(c) < 0x80 else "".join(f"\\u{u:04x}" for u in utf16_units(c)) for c in text)


def utf16_units(c):
    b = c.encode("utf-16-be")
    return [int.from_bytes(b[i:i + 2], "big") for i in range(0, len(b), 2)]


def html_escaped(text):
    return "".join(c if ord(c) < 0x80 else f"&#x{ord(c):x};" for c in text)


def ascii_only(page):
    """The page with every character beyond ASCII written as a reference or an escape."""
    out, at = [], 0
    for m in SCRIPT_OR_STYLE.finditer(page):
        out.append(html_escaped(page[at:m.start()]))
        if m.group(1) is None:
            if not m.group(0).isascii():
                sys.exit("the page's style must be ASCII (CSS escapes are not written here)")
            out.append(m.group(0))
        else:
            out.append(m.group(1) + js_escaped(m.group(2)) + m.group(3))
        at = m.end()
    out.append(html_escaped(page[at:]))
    return "".join(out)


def main(template, out, program_script, start_scripts, page_scripts, zopfli=None):
    page = open(template, encoding="utf-8").read()
    program = open(program_script, encoding="utf-8").read()
    at = program.find(WASM_URL)
    if at < 0:
        sys.exit(f"{program_script}: no WebAssembly data URL in it")
    start = at + len(WASM_URL)
    end = program.index('"', start)
    wasm = base64.b64decode(program[start:end])
    # Never fetched: page.js hands the program its compiled module (Module.instantiateWasm).
    program = program[:at] + 'wasmBinaryFile="ktd-web.wasm' + program[end:]
    packed = base64.b64encode(gzipped(wasm, zopfli, out + ".wasm")).decode("ascii")

    def joined(paths):
        return "\n".join(open(p, encoding="utf-8").read() for p in paths)

    def script_text(s):
        # Inside a script element, "</script" would end it; in JavaScript "<\/" is the same.
        return s.replace("</script", "<\\/script")
    parts = {"/*START_SCRIPT*/": script_text(joined(start_scripts)),
             "/*PAGE_SCRIPT*/": script_text(joined(page_scripts)), "/*PROGRAM_SCRIPT*/": script_text(program),
             "/*PROGRAM_WASM*/": packed}
    for key in parts:
        if page.count(key) != 1:
            sys.exit(f"{template}: {key} must be in it once")
    page = ascii_only(re.sub("|".join(re.escape(k) for k in parts), lambda m: parts[m.group(0)], page))
    with open(out + ".tmp", "w", encoding="ascii") as f:
        f.write(page)
    os.replace(out + ".tmp", out)


if __name__ == "__main__":
    args = sys.argv[1:]
    zopfli = None
    if args[:1] == ["--zopfli"] and len(args) > 1:
        zopfli, args = args[1], args[2:]
    if len(args) < 6 or "--" not in args[4:]:
        sys.exit(__doc__)
    at = args.index("--", 4)
    main(*args[:3], args[3:at], args[at + 1:], zopfli=zopfli)
