#!/usr/bin/python3
# zh-terms.py [--check] [FILE...]
#
# The Chinese guide in the words a line engineer on a Chinese production floor uses.
# A first wording took terms from the English one for one (载荷 for "payload", 刷写脚本
# for "flashing script", 台面上的设备 for "the device on the bench"); the readers do not
# say them. This rewrites them in place, and is safe to run again and again (after a
# merge brings new sections in): every rule's result holds no old term, so a second run
# changes nothing. The guide says 设备 for the device, as the station's own messages do,
# 占位符 for the serial-number token, Web 标记（MOTW） for the mark of the web, and
# quotes with “” alone.
#
#   scripts/zh-terms.py            rewrite DEPLOY.zh-CN.md (or the FILEs given)
#   scripts/zh-terms.py --check    change nothing; list every old term left and every
#                                  half-width , : ; ! ? ( ) beside a Chinese character,
#                                  and fail if there is any
#
# Only the prose is touched: `code spans`, fenced blocks and indented blocks are commands,
# paths and the texts Tarvik shows, kept byte for byte; so are HTML comments. The rules
# run in order: whole phrases first, where a word for word exchange would read badly,
# then the single terms.
import os
import re
import sys

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
DEFAULT_FILES = ["DEPLOY.zh-CN.md"]

# (old, new): old is a regular expression, new its replacement.
PHRASES = [
    # The payload: 二维码内容, and whole phrases where that word alone reads badly.
    (r"（即「载荷」）", "（即「二维码内容」）"),
    (r"把载荷的二维码显示", "再把它编成二维码显示"),
    (r"二维码的文本（载荷）由计入的各行", "二维码内容由这些行"),
    (r"没有任何计入行的文件", "没有一行会写入二维码的文件"),
    (r"计入载荷的行", "会写入二维码的行"),
    (r"都不计入", "都不会写入二维码"),
    (r"的载荷最多 1273 字节", "最多容纳 1273 字节的内容"),
    (r"更长的载荷不生成二维码", "内容更长时不生成二维码"),
    (r"二维码中存放的是载荷在", "二维码中存放的是其内容在"),
    (r"载荷超过任何二维码的容量", "二维码内容超过二维码的最大容量"),
    # The hidden controls.
    (r"按设计是隐藏的", "设计上即为隐藏"),
    # What a stopped Tarvik leaves.
    (r"被中途结束的运行留下的临时文件", "中途被结束时留下的临时文件"),
    # What an unquoted value does.
    (r"在不加引号使用时会起作用", "不加引号使用时会被 cmd 解释执行"),
    # The operator's part of the window.
    (r"空白预览", "空白的二维码显示区"),
    # Latin letters after a Chinese character take a space.
    (r"(?<=[\u4e00-\u9fff])网络占位字段", " Web 标记（MOTW）"),
]
TERMS = [
    (r"载荷", "二维码内容"),
    (r"刷写", "烧录"),
    (r"台面上的设备", "工位上的设备"),
    (r"被测设备", "设备"),
    (r"待测产品", "设备"),
    # The mark of the web is no token: an earlier rule made it 网络占位字段.
    (r"网络占位字段", "Web 标记（MOTW）"),
    (r"序列号标记", "序列号占位符"),
    (r"占位字段", "占位符"),
    # One quotation style.
    (r"「", "“"),
    (r"」", "”"),
    # What the operator sees; the terminal picture of tarvik-label preview is a preview.
    (r"(?<!终端上的)(?<!终端中的)预览(?!命令)", "二维码显示区"),
]
RULES = [(re.compile(old), new) for old, new in PHRASES + TERMS]
# What must not be left: every term's old form.
OLD = [re.compile(old) for old, _ in TERMS]

CJK = "\u3000-\u303f\u4e00-\u9fff\uff00-\uffef"
HALF_WIDTH = re.compile(r"[%s]\s*[,:;!?()]|[,:;!?()]\s*[%s]" % (CJK, CJK))


def prose_parts(text):
    """Yields (is_prose, piece) for the whole text, in order: code stays apart."""
    lines = text.split("\n")
    fenced = False
    previous = ""
    for number, line in enumerate(lines):
        end = "\n" if number < len(lines) - 1 else ""
        # An HTML comment is a marker for the tests (the roll-out's lines follow one).
        comment = line.lstrip().startswith("<!--")
        code_line = fenced or comment or line.startswith("```") or (
            line.startswith("    ") and not line.lstrip().startswith(("-", "|", "*")) and
            (previous.strip() == "" or previous.startswith("    ") or
             previous.lstrip().startswith("<!--")))
        if line.startswith("```"):
            fenced = not fenced
        previous = line
        if code_line:
            yield False, line + end
            continue
        for i, piece in enumerate(re.split(r"(`[^`]*`)", line)):
            yield i % 2 == 0, piece
        yield False, end


def rewrite(text):
    out = []
    for is_prose, piece in prose_parts(text):
        if is_prose:
            for old, new in RULES:
                piece = old.sub(new, piece)
        out.append(piece)
    return "".join(out)


def findings(path, text):
    found = []
    line = 1
    for is_prose, piece in prose_parts(text):
        if is_prose:
            for old in OLD:
                for m in old.finditer(piece):
                    found.append(f"{path}:{line}: the old term {m.group(0)}")
            for m in HALF_WIDTH.finditer(piece):
                found.append(f"{path}:{line}: half-width punctuation in {m.group(0)!r}")
        line += piece.count("\n")
    return found


def main(arguments):
    check = arguments[:1] == ["--check"]
    if check:
        arguments = arguments[1:]
    if any(a.startswith("-") for a in arguments):
        print("usage: scripts/zh-terms.py [--check] [FILE...]", file=sys.stderr)
        return 2
    files = arguments or [os.path.join(ROOT, f) for f in DEFAULT_FILES]
    problems = []
    for path in files:
        with open(path, encoding="utf-8") as f:
            text = f.read()
        if check:
            problems += findings(os.path.relpath(path, ROOT), text)
            continue
        new = rewrite(text)
        if new != text:
            with open(path, "w", encoding="utf-8") as f:
                f.write(new)
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
