#!/bin/sh
# Rebuilds the raster images of zuruva's test skin with ImageMagick
# (tools/install-deps.sh --fixtures installs it). The results are committed;
# run this only to change them.
#   button.png     12x12 nine-grid: 4 px corners red, lime, blue, yellow;
#                  grey edges; white centre
#   marker.png     8x8 red, with 150/marker.png 12x12 lime and
#                  200/marker.png 16x16 blue (DPI variants)
#   only200.png    8x8 red, with only 200/only200.png 16x16 blue
#   photo.jpg      16x8 gradient, red to blue (a JPEG)
#   flag.bmp       4x4: the top half lime, the bottom half blue (a BMP)
#   spinner.gif    four 8x8 frames (red, lime, blue, yellow) whose delays are
#                  0, 2, 4 and 7 hundredths of a second
set -eu
out="$(cd "$(dirname "$0")/.." && pwd)/zuruva/testdata/skin/resources/themes/image/default"
mkdir -p "$out/150" "$out/200"
png() { convert "$@" -strip -define png:exclude-chunks=date,time "PNG32:$last"; }

last="$out/button.png"
png -size 12x12 xc:white \
  -fill gray50 -draw "rectangle 4,0 7,3" -draw "rectangle 4,8 7,11" \
  -draw "rectangle 0,4 3,7" -draw "rectangle 8,4 11,7" \
  -fill red -draw "rectangle 0,0 3,3" -fill lime -draw "rectangle 8,0 11,3" \
  -fill blue -draw "rectangle 8,8 11,11" -fill yellow -draw "rectangle 0,8 3,11"
last="$out/marker.png"; png -size 8x8 xc:red
last="$out/150/marker.png"; png -size 12x12 xc:lime
last="$out/200/marker.png"; png -size 16x16 xc:blue
last="$out/only200.png"; png -size 8x8 xc:red
last="$out/200/only200.png"; png -size 16x16 xc:blue
convert -size 8x16 gradient:red-blue -rotate -90 -strip -quality 90 "$out/photo.jpg"
convert -size 4x2 xc:lime -size 4x2 xc:blue -append -strip "BMP3:$out/flag.bmp"
convert -delay 0 -size 8x8 xc:red -delay 2 xc:lime -delay 4 xc:blue -delay 7 xc:yellow \
  -loop 0 -strip "$out/spinner.gif"
identify -format "%f %wx%h delay %T\n" "$out/spinner.gif"
