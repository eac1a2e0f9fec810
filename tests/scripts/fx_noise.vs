# Noise group: colour and mono noise drawn from a set seed.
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
seed 7
effect 5 ebar=100
use
pixel 20 15
pixel 2 2
effect 6 ebar=100
use
pixel 20 15
pixel 2 2
