# A snapshot selects a range (corners inclusive, kept as dragged) and leaves the picture as it
# was; paste copies the (Right - Left) x (Bottom - Top) block of the range to the release point;
# transcopy places the whole range there with its white replaced by the brush.
picture 64 48
pen color=#FF0000 width=3
drag 5 5 25 5
print range
shape snapshot
drag 2 2 20 12 steps=3
print range
print shape
print pen
pixel 2 2
pixel 11 2
pixel 20 12
# paste: columns 2..19 and rows 2..11 land at 40..57 and 30..39
shape paste
click 40 30
pixel 43 33
pixel 57 33
pixel 58 33
pixel 41 31
# transcopy: columns 2..20 and rows 2..12 land at 0..18 and 30..40, white turned blue
brush color=#0000FF
shape transcopy
click 0 30
pixel 3 33
pixel 18 33
pixel 19 33
pixel 1 31
pixel 18 40
pixel 18 41
# Dragged up and to the left: the range is kept as dragged and copies nothing, so the red line
# under the release point stays.
shape snapshot
drag 30 20 25 10
print range
shape paste
click 8 4
pixel 10 5
shape transcopy
click 8 4
pixel 10 5
