# Ripple group: tooth, then triangle (the same ripple once more), then random, which reseeds from the clock (only the size is checked).
# After tooth and triangle, pixels each moved: an edge of a figure or of the line shifted onto them.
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
effect 46 ebar=5
use
pixel 15 32
pixel 34 25
pixel 63 3
pixel 20 15
pixel 21 15
effect 47 ebar=5
use
pixel 16 14
pixel 33 45
pixel 52 46
pixel 20 15
pixel 21 15
effect 48 ebar=5
use
print size
