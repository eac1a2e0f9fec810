# A line drag draws the line and nothing else; like every canvas line it leaves out its end pixel.
picture 64 48
pen color=#FF0000
drag 10 10 50 40 steps=4
pixel 10 10
pixel 30 25
pixel 50 40
pixel 11 10
print penpos
