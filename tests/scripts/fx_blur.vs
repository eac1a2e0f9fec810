# Blur group and neighbourhood effects: gaussian and split blur, smooth (no change), seamless, mosaic, emboss, triangles.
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
effect 3 ebar=1
use
pixel 8 6
pixel 20 15
effect 4 ebar=2
use
pixel 8 6
effect 7 ebar=20
use
pixel 8 6
effect 8 ebar=5
use
pixel 62 1
pixel 1 1
effect 9 ebar=8
use
pixel 9 9
pixel 15 15
effect 25
use
pixel 9 9
pixel 20 20
effect 45 ebar=19
use
pixel 0 0
pixel 30 30
