#!/bin/sh
# Regenerates ../InfoPage.jpg and ../InfoPage2x.jpg, the info page carried inside the program, from
# InfoPage.tex.
#
# Only needed when the page changes: the build uses the committed JPEGs and needs none of these
# tools. Debian packages: texlive-latex-base texlive-latex-recommended texlive-fonts-recommended
# texlive-lang-german poppler-utils libjpeg-turbo-progs
#
# The page is 986bp x 530bp and is rastered at 72 dpi, so one point is one pixel and the picture
# comes out at 986 x 530 without any rescaling. The JPEG is baseline (not progressive), YCbCr with
# 2x2 chroma subsampling, the form the program's decoder and the original page share.
#
# InfoPage2x.jpg is the same page rastered at 144 dpi, 1972 x 1060, for screens that draw 1.5 or
# more device pixels per layout pixel. The page is black text on white: its 144 dpi raster is grey
# throughout (R = G = B in every pixel), so the picture has one grey component and no chroma at all.
# Its quality was chosen by the error of the decoded picture against pdftoppm's raster, over the
# whole page and around the glyphs' edges (the pixels within one of a pixel that is neither black
# nor white, 17 % of the page), and by its bytes; baseline Huffman coding, the quickest to decode
# (progressive: 8 % smaller, arithmetic: 9 % smaller, but 2.6 and 6 times the decoding time):
#
#   form          quality   bytes    page: PSNR  mean  max   edges: PSNR  mean  max
#   grey             85    321850        41.5 dB  0.67   31         35.2 dB  2.75   31
#   grey             88    347030        43.3 dB  0.54   23         37.1 dB  2.23   23
#   grey             90    367333        44.8 dB  0.46   19         38.6 dB  1.85   19
#   grey             91    377117        45.6 dB  0.42   16         39.4 dB  1.70   16   <- chosen
#   grey             92    388120        46.6 dB  0.37   15         40.5 dB  1.49   15
#   grey             94    423399        49.0 dB  0.28   11         42.9 dB  1.12   11
#   YCbCr 4:2:0      91    383692        45.6 dB  0.42   16         39.4 dB  1.70   16
#   YCbCr 4:4:4      91    393577        45.6 dB  0.42   16         39.4 dB  1.70   16
#   (InfoPage.jpg    91    149890        43.3 dB  0.70   17         38.7 dB  1.96   17, at 72 dpi)
#
# (errors in levels of 255; the colour forms' chroma is constant, so they only add bytes.) Quality
# 91, that of InfoPage.jpg, is the lowest whose glyph edges are as faithful as the 72 dpi page's,
# and keeps the web page, which carries the picture as base64, within its 1.25 MB.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
out="$(dirname "$here")/InfoPage.jpg"
out2x="$(dirname "$here")/InfoPage2x.jpg"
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
pdftoppm -r 144 -singlefile -gray "$work/InfoPage.pdf" "$work/InfoPage2x"
cjpeg -quality "$quality" -grayscale -optimize -outfile "$out2x" "$work/InfoPage2x.pgm"
echo "wrote $out2x"
