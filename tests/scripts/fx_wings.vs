# Wings group: every wing with period and turbulence from the bars.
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
effect 17 ebar=40 extra=5
use
pixel 20 15
effect 18 ebar=40 extra=5
use
pixel 20 15
effect 19 ebar=40 extra=5
use
pixel 20 15
effect 20 ebar=40 extra=5
use
pixel 20 15
effect 21 ebar=40 extra=5
use
pixel 20 15
effect 22 ebar=40 extra=5
use
pixel 20 15
effect 23 ebar=40 extra=5
use
pixel 20 15
effect 24 ebar=40 extra=5
use
pixel 20 15
pixel 45 32
