#!/bin/sh
# shellcheck disable=SC2086  # the lists of cell and row files split into words
# Makes the contact sheet of docs/: every 3DS model of a folder converted by
# 3ds2lms with its defaults and rendered by lumra, four to a row, each named
# under its picture. Needs the netpbm tools (pbmtext, pnmcat, pnmpad,
# pnmtopng).
#   scripts/3ds-contact-sheet.sh BUILD_BIN MODELS_DIR OUTPUT.png
set -eu
if [ $# -ne 3 ]; then
    echo "usage: $0 BUILD_BIN MODELS_DIR OUTPUT.png" >&2
    exit 2
fi
bin=$(cd "$1" && pwd)
models=$(cd "$2" && pwd)
output=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

width=240 height=180 label=22 gap=4 columns=4
cells=""
rows=""
count=0
# The models in name order, whatever the case of their extension.
for model in "$models"/*; do
    case $model in *.[3][dD][sS]) printf '%s\n' "$model" ;; esac
done | sort -f >"$work/models.txt"
while read -r model; do
    file=$(basename "$model")
    name=${file%.*}
    (cd "$work" && "$bin/3ds2lms" -i "$model" -o "$name" >/dev/null &&
        "$bin/lumra" -i "$name.lms" -o "$name" -ppm -r "$width" "$height" >/dev/null)
    # The name in light grey on a dark strip, centred under the picture.
    pbmtext -builtin fixed "$name" | pnminvert | pnmcrop -black >"$work/text.pbm"
    size=$(pnmfile "$work/text.pbm" | sed 's/.* \([0-9]*\) by \([0-9]*\).*/\1 \2/')
    textWidth=${size% *} textHeight=${size#* }
    left=$(((width - textWidth) / 2)) top=$(((label - textHeight) / 2))
    pnmpad -black -left "$left" -right $((width - textWidth - left)) -top "$top" \
        -bottom $((label - textHeight - top)) "$work/text.pbm" | pgmtoppm '#202020-#d0d0d0' \
        >"$work/$name.label.ppm"
    pnmcat -tb "$work/$name.ppm" "$work/$name.label.ppm" |
        pnmpad -black -left "$gap" -top "$gap" >"$work/cell$count.ppm"
    cells="$cells $work/cell$count.ppm"
    count=$((count + 1))
    if [ $((count % columns)) -eq 0 ]; then
        pnmcat -lr $cells >"$work/row$count.ppm"
        rows="$rows $work/row$count.ppm"
        cells=""
    fi
done <"$work/models.txt"
if [ -n "$cells" ]; then
    pnmcat -lr -jtop -black $cells >"$work/row$count.ppm"
    rows="$rows $work/row$count.ppm"
fi
pnmcat -tb -jleft -black $rows | pnmpad -black -right "$gap" -bottom "$gap" |
    pnmtopng >"$output"
echo "$count models in $output"
