# Shaded shapes: a row of spheres graded from the pen to the brush colour, an interpolated
# rectangle whose corners come out transposed, a decorated bar and oval of nested strokes.
picture 220 160
pen color=#FF0000
brush color=#0000FF
brush clear
shape multisphere
drag 0 0 200 50 steps=3
# Three circles of radius 33 about (33, 25), (99, 25), (165, 25): left end red, right end blue.
pixel 0 25
pixel 33 25
pixel 66 25
pixel 99 0
pixel 210 25
# A drag along an axis paints nothing.
shape intersphere
drag 10 100 10 150
pixel 10 120
# interprect: corners set first by one-pixel fills (a clear pen fills one pixel less than the
# box); the top left one is cyan, as the black preview outline inverts it to red.
pen color=#000000 width=1 style=clear
brush color=#00FFFF
shape rectangle
drag 4 60 6 62
brush color=#00FF00
drag 20 60 22 62
brush color=#0000FF
drag 4 76 6 78
brush color=#FFFFFF
drag 20 76 22 78
brush clear
pen style=solid
pixel 4 60
shape interprect
drag 4 60 20 76
pixel 4 60
pixel 20 60
pixel 4 76
pixel 20 76
pixel 12 60
# decobar: white brush, black pen of 60 pixels, 20 strokes.
pen color=#000000 width=60
brush color=#FFFFFF
brush clear
shape decobar
drag 60 120 160 120
pixel 110 120
pixel 110 93
print pen
# decooval with a one-pixel pen: greys stepped from the 30 pixels drawn, from near the white
# brush outside to the black pen on the axis; the pen keeps the last ring's colour.
pen color=#000000 width=1
shape decooval
drag 120 60 200 100 steps=2
print pen
print brush
pixel 160 60
pixel 160 46
