# Colour effects of the effects window, each taken over with use: contrast, saturation, brightness, split light, the channel filters, solarize, posterize.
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
effect 0 ebar=40
use
pixel 20 15
pixel 45 32
effect 1 ebar=200
use
pixel 20 15
pixel 45 32
effect 2 ebar=30
use
pixel 20 15
pixel 2 2
effect 16 ebar=2
use
pixel 20 15
effect 53 ebar=150
use
pixel 20 15
pixel 45 32
effect 54 ebar=64
use
pixel 20 15
pixel 45 32
effect 29 ebar=200 extra=100
use
pixel 20 15
pixel 45 32
effect 26
use
pixel 20 15
pixel 45 32
pixel 2 2
