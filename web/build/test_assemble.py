"""The page assembly: every script inlined and allowed by its hash, nothing left to fetch."""

import base64
import hashlib
import pathlib
import re
import subprocess
import sys

import pytest

HERE = pathlib.Path(__file__).resolve().parent
ASSEMBLE = HERE / "assemble.py"
FONTS = pathlib.Path("/usr/share/fonts/truetype/liberation2")

TEMPLATE = """<!DOCTYPE html>
<html lang="de">
<head>
<meta charset="utf-8">
<meta http-equiv="Content-Security-Policy" content="default-src *">
<link rel="stylesheet" href="style.css">
</head>
<body>
<script type="application/json" id="data">{"a": 1}</script>
<script src="velkara-core.js"></script>
<script src="app.js"></script>
<script>window.inline = 1;</script>
</body>
</html>
"""


@pytest.fixture
def sources(tmp_path):
    page = tmp_path / "page"
    page.mkdir()
    (page / "index.html").write_text(TEMPLATE, encoding="utf-8")
    (page / "style.css").write_text("body { color: #fff; }", encoding="utf-8")
    # A string that would end the script element early if copied as it is.
    (page / "app.js").write_text('var tag = "</script><!--"; var ü = "ä";', encoding="utf-8")
    module = tmp_path / "velkara_core.js"
    module.write_text("var createVelkaraCore = function () {};", encoding="utf-8")
    module.with_suffix(".wasm").write_bytes(b"\0asm\1\0\0\0")
    return page, module


def run(sources, tmp_path, max_bytes=1 << 20):
    page, module = sources
    output = tmp_path / "velkara.html"
    result = subprocess.run(
        [sys.executable, str(ASSEMBLE), "--page", str(page), "--module", str(module),
         "--fonts", str(FONTS), "--output", str(output), "--max-bytes", str(max_bytes)],
        capture_output=True, text=True, check=False)
    return result, output


def test_every_script_inlined_and_allowed_by_its_hash(sources, tmp_path):
    result, output = run(sources, tmp_path)
    assert result.returncode == 0, result.stderr
    html = output.read_text(encoding="utf-8")
    policies = re.findall(r'http-equiv="Content-Security-Policy" content="([^"]*)"', html)
    assert len(policies) == 1, "the template's own policy is replaced"
    policy = policies[0]
    assert policy.startswith("default-src 'none';")
    assert "'unsafe-inline'" not in policy.split("script-src")[1].split(";")[0]
    assert "src=" not in html and "href=" not in html, "nothing left to fetch"

    scripts = re.findall(r"<script([^>]*)>(.*?)</script>", html, re.S)
    # data, module, wasm, app, inline: the data script stays data and is not hashed.
    assert len(scripts) == 5
    allowed = set(re.findall(r"'sha256-([^']+)'", policy))
    for attributes, text in scripts:
        digest = base64.b64encode(hashlib.sha256(text.encode("utf-8")).digest()).decode()
        assert (digest in allowed) == ("application/json" not in attributes), attributes
    assert len(allowed) == 4

    app = scripts[3][1]
    assert "</script" not in app and "<!--" not in app
    assert 'var ü = "ä";' in app, "UTF-8 kept"
    wasm = re.search(r'atob\("([^"]+)"\)', html).group(1)
    assert base64.b64decode(wasm) == b"\0asm\1\0\0\0"
    assert "<style>body { color: #fff; }</style>" in html
    assert html.count("@font-face") == 2


def test_a_page_over_the_limit_fails(sources, tmp_path):
    result, output = run(sources, tmp_path, max_bytes=1000)
    assert result.returncode == 1
    assert "larger than 1000 bytes" in result.stderr


def test_the_same_sources_give_the_same_page(sources, tmp_path):
    first, output = run(sources, tmp_path)
    assert first.returncode == 0, first.stderr
    page = output.read_bytes()
    second, output = run(sources, tmp_path)
    assert second.returncode == 0, second.stderr
    assert output.read_bytes() == page
