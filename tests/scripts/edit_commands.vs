# Edit commands through the script: a red line at the top made grey, flipped, then turned.
picture 40 20
pen color=#FF0000
drag 0 0 10 0
edit grayscale
pixel 0 0
pixel 20 10
edit flipright
pixel 39 0
pixel 0 0
edit turnright
print size
print range
