# Colour brushes through the script runner on a 64 x 48 picture.
picture 64 48
# One black pixel at (10, 40), then a gradient of pen width 2 at (12, 40): from black at
# (10, 40) to white at (14, 40), one step (63.75) already in the first pixel: 64, 128, 191,
# 255, 255; (9, 40) is smoothed to (255 + 255 + 255 + 64) shr 2 = 207.
pen color=#000000 width=1
shape line
drag 10 40 11 40
pen width=2
shape gradientbrush
down 12 40
move 12 40
up 12 40
pixel 10 40
pixel 11 40
pixel 12 40
pixel 13 40
pixel 14 40
pixel 9 40
# mixbrush pressed at (12, 41) mixes (10, 41) = 64 with (14, 41) = 255 and draws with it.
shape mixbrush
down 12 41
print pen
move 30 41
up 30 41
pixel 20 41
# A red picture around them; halfredbrush takes a tenth per event: 229, then 206.
brush color=#FF0000
shape floodfill
click 40 10
pen width=1
shape halfredbrush
down 40 10
move 40 10
pixel 40 10
move 40 10
up 40 10
pixel 40 10
pixel 40 20
# darkerbrush: 255 * 10 / 11 = 231.8 -> 232; graybrush: (255 + 0 + 0) / 3 = 85.
shape darkerbrush
down 52 10
move 52 10
up 52 10
pixel 52 10
shape graybrush
down 20 10
move 20 10
up 20 10
pixel 20 10
# saturationbrush dragged 20 pixels to the left: amount 100 about (30, 24), radius 20. Red has
# the mean 85: red 85 + 170 * 100 div 255 = 151, green and blue 85 - 85 * 100 div 255 = 52.
shape saturationbrush
down 30 24
move 10 24
up 10 24
pixel 30 24
pixel 55 24
print shape
