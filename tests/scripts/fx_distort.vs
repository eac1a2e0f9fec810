# Distortions: twist, fisheye, rotate about the picture centre by default and about a given centre, shear, height map.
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
effect 10 ebar=20
use
pixel 20 15
effect 11 ebar=70
use
pixel 32 24
effect 15 ebar=90
use
pixel 32 24
pixel 0 0
effect 15 ebar=500 cx=0 cy=0
use
pixel 1 1
effect 41 ebar=100
use
pixel 0 0
pixel 63 0
pixel 0 47
effect 51 ebar=5
use
pixel 20 15
