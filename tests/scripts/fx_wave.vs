# Wave group: normal, extra and inference waves (inference takes its amount from extra).
# After each wave, pixels it moved: an edge of a figure or of the line shifted onto them.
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
effect 12 ebar=4
use
pixel 18 38
pixel 36 20
pixel 58 37
pixel 20 15
pixel 20 45
effect 13 ebar=3
use
pixel 8 7
pixel 33 14
pixel 41 23
pixel 20 15
effect 14 ebar=2 extra=3
use
pixel 16 13
pixel 39 33
pixel 60 7
pixel 20 15
pixel 45 32
