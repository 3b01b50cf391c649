#!/bin/sh
# Regenerates ../InfoPage.jpg, the info page carried inside the program, from InfoPage.tex.
#
# Only needed when the page changes: the build uses the committed JPEG and needs none of these tools.
# Debian packages: texlive-latex-base texlive-latex-recommended texlive-fonts-recommended
# texlive-lang-german poppler-utils libjpeg-turbo-progs
#
# The page is 986bp x 530bp and is rastered at 72 dpi, so one point is one pixel and the picture
# comes out at 986 x 530 without any rescaling. The JPEG is baseline (not progressive), YCbCr with
# 2x2 chroma subsampling, the form the program's decoder and the original page share.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
out="$(dirname "$here")/InfoPage.jpg"
quality=91

for tool in pdflatex pdftoppm cjpeg; do
    command -v "$tool" >/dev/null || { echo "make-info-page.sh: $tool not found" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cp "$here/InfoPage.tex" "$work/"
(cd "$work" && pdflatex -interaction=nonstopmode -halt-on-error InfoPage.tex >pdflatex.log) || {
    cat "$work/pdflatex.log" >&2
    exit 1
}
if grep -q -E '^(Overfull|Underfull)' "$work/pdflatex.log"; then
    echo "make-info-page.sh: the text does not fit its columns:" >&2
    grep -E -A2 '^(Overfull|Underfull)' "$work/pdflatex.log" >&2
    exit 1
fi
pdftoppm -r 72 -singlefile "$work/InfoPage.pdf" "$work/InfoPage"
cjpeg -quality "$quality" -sample 2x2 -optimize -outfile "$out" "$work/InfoPage.ppm"
echo "wrote $out"
