# Texture tools for a fixed seed: the same drags give the same pixels. texrects keeps the brush
# colour and leaves it solid; blurrects softens the picture afterwards; a click with texlines
# draws only zero-length lines and changes nothing.
picture 40 30
seed 7
pen color=#3060C0
brush color=#FF0000
brush clear
shape texlines
click 12 12
pixel 5 5
pixel 20 20
shape texrects
drag 4 4 10 8
print brush
print pen
pixel 0 0
pixel 7 9
pixel 20 15
pixel 39 29
seed 7
shape blurrects
drag 4 4 10 8
pixel 0 0
pixel 7 9
pixel 20 15
pixel 39 29
print range
