# Squeeze and split groups: each kind at one strength, the uncovered parts white.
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
effect 32 ebar=10
use
pixel 0 24
pixel 20 15
effect 33 ebar=10
use
pixel 20 15
effect 34 ebar=10
use
pixel 20 15
effect 35 ebar=10
use
pixel 20 15
effect 36 ebar=10
use
pixel 20 15
effect 37 ebar=10
use
pixel 20 15
effect 38 ebar=10
use
pixel 20 15
effect 39 ebar=10
use
pixel 32 24
pixel 2 24
effect 40 ebar=10
use
pixel 32 24
pixel 2 24
