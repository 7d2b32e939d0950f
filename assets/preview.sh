#!/usr/bin/env bash
# Renders how the generated pictures look in the game window, to /tmp/vusk-preview (or the given folder).
# With ImageMagick present, also draws the window's texts and buttons over them, to judge legibility.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
out="${1:-/tmp/vusk-preview}"
/usr/bin/python3 "$here/scripts/preview.py" "$here" "$out"

im=/usr/bin/convert
fonts=/usr/share/fonts/truetype
bold="$fonts/liberation/LiberationSans-Bold.ttf"
comic="$fonts/comfortaa/Comfortaa-Bold.ttf"
if [ -x "$im" ] && [ -f "$bold" ] && [ -f "$comic" ]; then
    rules="Белые овцы ходят только вправо, а чёрные только влево. Можно шагнуть вперёд на свободное место или перепрыгнуть через одну овцу. Цель игры: перевести белых овец направо, а чёрных налево. "
    buttons=()
    for button in "186 bbignore < Exit" "530 bbretry Retry"; do
        read -r x glyph caption <<<"$button"
        buttons+=(\( -size 75x25 xc:'#d4d0c8' -fill none -stroke '#808080' -draw 'rectangle 0,0 74,24' \)
                  -geometry "+$x+410" -composite
                  \( "$here/pictures/$glyph.bmp" -crop 18x18+0+0 +repage -transparent '#808000' \)
                  -geometry "+$((x + 10))+414" -composite
                  -stroke none -font "$bold" -pointsize 11 -fill black -annotate "+$((x + 32))+416" "$caption")
    done
    "$im" "$out/window-start.png" -gravity northwest \
        \( -size 131x -background none -fill red -font "$bold" -pointsize 16 -gravity center caption:'ПРАВИЛА ИГРЫ' \) \
        -gravity northwest -geometry +772+34 -composite \
        \( -size 146x -background none -fill white -font "$comic" -pointsize 15 caption:"$rules" \) \
        -geometry +765+91 -composite \
        \( -size 153x33 -background none -fill white -font "$bold" -pointsize 11 -gravity center caption:"Vusk, 2026: овцы, пастух и мост" \) \
        -gravity northwest -geometry +774+426 -composite \
        "${buttons[@]}" "$out/window-start-texts.png"
    "$im" "$out/window-victory.png" -gravity northwest -font "$bold" -fill yellow \
        -pointsize 64 -annotate +74+2 'ПОЗДРАВЛЯЕМ  !!!' \
        -pointsize 48 -annotate +26+338 'ТЫ - НАСТОЯЩИЙ ПАСТУХ !!!' \
        "${buttons[@]}" "$out/window-victory-texts.png"
fi
echo "wrote $out"
