# Three clicks and a right press close a filled triangle.
picture 64 64
shape polygon
brush color=#0000FF
click 5 5
click 50 5
click 50 50
down 50 50 button=right
print shape
pixel 40 15
pixel 10 40
print anchor
