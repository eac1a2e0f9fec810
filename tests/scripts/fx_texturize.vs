# Texturize group: tiles of the default size 3 and overlapping tiles of 10.
picture 64 48
shape rectangle
pen color=#204080
brush color=#E0A030
drag 8 6 40 30
shape ellipse
brush color=#30C060
drag 30 20 60 44
shape line
pen color=#FF0000 width=3
drag 0 47 63 0
effect 49
use
pixel 0 0
pixel 3 3
pixel 63 47
effect 50 ebar=10
use
pixel 0 0
pixel 7 7
pixel 63 47
