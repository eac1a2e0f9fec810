# Generators: plasma (turbulence below 10 moved to 10), the Mandelbrot set and the Julia set at the window defaults.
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
effect 42 ebar=5 extra=3
use
pixel 20 15
pixel 45 32
effect 43
use
pixel 0 0
pixel 48 24
pixel 63 47
effect 44 ebar=30 extra=150
use
pixel 0 0
pixel 32 24
