#!/usr/bin/python3
"""Makes the C++ header of the system's texts in code page 936 from their UTF-8 source.

    texts-cp936.py ICONV TEXTS HEADER

TEXTS (label/Messages.txt) holds one text a line, `kName = "text"`, in UTF-8; a `#`
starts a comment line. In the quotes, \\" stands for a double quote, \\\\ for a backslash
and \\n for a line feed; no other escape is taken, so that no text is written as bytes.
ICONV (Debian's iconv) converts each text into code page 936 exactly: a character the
page does not hold fails the build, naming the line. HEADER gets, for each text,
`inline constexpr char kName[]` with its bytes, and the table kMessageTexts of every
text's name, bytes and UTF-8, which the tests read the texts back from.
"""
import re
import subprocess
import sys

ENTRY = re.compile(r'^(k[A-Za-z0-9_]+)\s*=\s*"((?:[^"\\]|\\.)*)"\s*$')
ESCAPES = {'"': '"', "\\": "\\", "n": "\n"}


def fail(where, why):
    sys.exit(f"{where}: {why}")


def unescape(where, quoted):
    def one(m):
        if m.group(1) not in ESCAPES:
            fail(where, f"\\{m.group(1)} is no escape of this file (only \\\" \\\\ \\n)")
        return ESCAPES[m.group(1)]

    return re.sub(r"\\(.)", one, quoted)


def literal(data):
    # Octal escapes for every byte past ASCII: they take at most three digits, so the
    # character after one is never read into it.
    out = []
    for b in data:
        if b in (0x22, 0x5C):
            out.append("\\" + chr(b))
        elif b == 0x0A:
            out.append("\\n")
        elif 0x20 <= b < 0x7F and b != 0x3F:  # "?" escaped: no trigraph can form
            out.append(chr(b))
        else:
            out.append("\\%03o" % b)
    return '"' + "".join(out) + '"'


def main(iconv, source, header):
    with open(source, "rb") as f:
        raw = f.read()
    try:
        lines = raw.decode("utf-8").split("\n")
    except UnicodeDecodeError as e:
        fail(source, f"not UTF-8 at byte {e.start}")
    texts = []
    names = set()
    for number, line in enumerate(lines, 1):
        where = f"{source}:{number}"
        if not line.strip() or line.lstrip().startswith("#"):
            continue
        m = ENTRY.match(line)
        if not m:
            fail(where, 'not a text: kName = "text"')
        name, text = m.group(1), unescape(where, m.group(2))
        if name in names:
            fail(where, f"{name} is written twice")
        names.add(name)
        utf8 = text.encode("utf-8")
        done = subprocess.run([iconv, "-f", "UTF-8", "-t", "CP936"], input=utf8,
                              capture_output=True)
        if done.returncode != 0:
            fail(where, f"{name} is no text of code page 936: "
                 f"{done.stderr.decode(errors='replace').strip()}")
        texts.append((name, text, done.stdout, utf8))
    if not texts:
        fail(source, "holds no text")

    out = ["// Made by cmake/texts-cp936.py from label/Messages.txt: change that file, not this.",
           "#pragma once", ""]
    for name, _, cp936, _ in texts:
        out.append(f"inline constexpr char {name}[] = {literal(cp936)};")
    out += ["", "struct MessageText {", "    const char* name;",
            "    const char* cp936;  // the bytes of the constant named", "    const char* utf8;",
            "};", "", "inline constexpr MessageText kMessageTexts[] = {"]
    for name, _, _, utf8 in texts:
        out.append(f'    {{"{name}", {name}, {literal(utf8)}}},')
    out += ["};", ""]
    with open(header, "w", encoding="ascii", newline="\n") as f:
        f.write("\n".join(out))


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    main(*sys.argv[1:])
