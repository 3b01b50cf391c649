#!/usr/bin/env python3
"""Assembles the one-file web page velkara.html.

Reads the page's template (page/index.html) and puts inside it everything it refers to, so that the
page needs no other file and makes no request:

  <link rel="stylesheet" href="NAME">   becomes <style> with page/NAME
  <script src="velkara-core.js"></script>
                                        becomes the module's script (the factory createVelkaraCore)
                                        and its wasm as base64, decoded into the global
                                        velkaraWasmBinary (a Uint8Array) for the factory's
                                        option wasmBinary
  <script src="NAME"></script>          becomes <script> with page/NAME

and adds, first in <head>, a content security policy that allows only the page's own content (the
inline scripts by their SHA-256 hashes, WebAssembly compilation, inline styles, data: images and
fonts), and a style with a subset of Liberation Sans (regular and bold) as data: URLs.
Fails when the page comes out larger than --max-bytes.
"""

import argparse
import base64
import hashlib
import io
import pathlib
import re
import sys

from fontTools import subset
from fontTools.ttLib import TTFont

# Every character the window shows, and the usual Latin-1 and German punctuation, so that a text
# typed into the hour field shows in the same face.
FONT_CHARACTERS = (
    "".join(chr(c) for c in range(0x20, 0x7F))
    + "".join(chr(c) for c in range(0xA0, 0x100))
    + "„“‚‘’–—…€"
)

FONT_FILES = (
    ("LiberationSans-Regular.ttf", 400),
    ("LiberationSans-Bold.ttf", 700),
)

LINK_STYLE = re.compile(r'<link\s+rel="stylesheet"\s+href="([^"]+)"\s*/?>')
SCRIPT_SRC = re.compile(r'<script\s+src="([^"]+)"\s*>\s*</script>')
INLINE_SCRIPT = re.compile(r"<script(\s[^>]*)?>(.*?)</script>", re.S)
EXISTING_CSP = re.compile(r'<meta\s+http-equiv="Content-Security-Policy"[^>]*>\s*', re.I)
MODULE_NAME = "velkara-core.js"


def font_face(font_dir: pathlib.Path) -> str:
    """@font-face rules with each face subset to FONT_CHARACTERS, as woff2 data: URLs."""
    rules = []
    for file_name, weight in FONT_FILES:
        options = subset.Options()
        options.flavor = "woff2"
        options.layout_features = ["kern", "liga"]
        options.name_IDs = ["*"]
        options.notdef_outline = True
        options.drop_tables += ["FFTM"]  # FontForge's time stamps, which the subsetter cannot keep
        # The face's own time stamp kept, so that the same sources give the same page.
        font = TTFont(str(font_dir / file_name), recalcTimestamp=False)
        subsetter = subset.Subsetter(options)
        subsetter.populate(text=FONT_CHARACTERS)
        subsetter.subset(font)
        data = io.BytesIO()
        subset.save_font(font, data, options)
        encoded = base64.b64encode(data.getvalue()).decode("ascii")
        rules.append(
            '@font-face{font-family:"Liberation Sans";font-style:normal;'
            f"font-weight:{weight};"
            f'src:url(data:font/woff2;base64,{encoded}) format("woff2")}}'
        )
    return "<style>" + "".join(rules) + "</style>"


def script_text(text: str) -> str:
    """A script's text made safe inside <script>...</script>; equivalent JavaScript."""
    return text.replace("</script", "<\\/script").replace("<!--", "<\\!--")


def module_scripts(module: pathlib.Path) -> str:
    factory = module.read_text(encoding="utf-8")
    wasm = module.with_suffix(".wasm").read_bytes()
    encoded = base64.b64encode(wasm).decode("ascii")
    binary = (
        f'var velkaraWasmBinary=(function(){{var s=atob("{encoded}");'
        "var b=new Uint8Array(s.length);"
        "for(var i=0;i<s.length;++i)b[i]=s.charCodeAt(i);return b}());"
    )
    return f"<script>{script_text(factory)}</script>\n<script>{binary}</script>"


def assemble(page_dir: pathlib.Path, module: pathlib.Path, font_dir: pathlib.Path) -> str:
    html = (page_dir / "index.html").read_text(encoding="utf-8")

    def style(match: re.Match) -> str:
        return "<style>" + (page_dir / match.group(1)).read_text(encoding="utf-8") + "</style>"

    def script(match: re.Match) -> str:
        name = match.group(1)
        if name == MODULE_NAME:
            return module_scripts(module)
        return "<script>" + script_text((page_dir / name).read_text(encoding="utf-8")) + "</script>"

    html = LINK_STYLE.sub(style, html)
    html = SCRIPT_SRC.sub(script, html)
    html = EXISTING_CSP.sub("", html)
    if "<head>" not in html:
        raise SystemExit("assemble.py: the template has no <head>")

    hashes = []
    for match in INLINE_SCRIPT.finditer(html):
        attributes = match.group(1) or ""
        if "src=" in attributes:
            raise SystemExit(f"assemble.py: a script refers to a file left outside: {attributes}")
        kind = re.search(r'type="([^"]+)"', attributes)
        if kind and kind.group(1) not in ("text/javascript", "module"):
            continue  # data, never run
        digest = hashlib.sha256(match.group(2).encode("utf-8")).digest()
        hashes.append("'sha256-" + base64.b64encode(digest).decode("ascii") + "'")
    policy = (
        "default-src 'none'; "
        f"script-src {' '.join(hashes)} 'wasm-unsafe-eval'; "
        "style-src 'unsafe-inline'; img-src data: blob:; font-src data:; worker-src blob:; "
        "base-uri 'none'; form-action 'none'"
    )
    head = (
        f'<head>\n<meta http-equiv="Content-Security-Policy" content="{policy}">\n'
        + font_face(font_dir)
    )
    return html.replace("<head>", head, 1)


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--page", type=pathlib.Path, required=True, help="folder of index.html")
    parser.add_argument("--module", type=pathlib.Path, required=True, help="velkara_core.js")
    parser.add_argument("--fonts", type=pathlib.Path, required=True, help="Liberation Sans folder")
    parser.add_argument("--output", type=pathlib.Path, required=True)
    parser.add_argument("--max-bytes", type=int, default=1 << 20)
    args = parser.parse_args()

    page = assemble(args.page, args.module, args.fonts).encode("utf-8")
    args.output.write_bytes(page)
    print(f"{args.output}: {len(page)} bytes (limit {args.max_bytes})")
    if len(page) > args.max_bytes:
        print(f"assemble.py: {args.output} is larger than {args.max_bytes} bytes", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
