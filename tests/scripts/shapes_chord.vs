# A chord takes three strokes: the box, the start ray, the end ray. The first stroke's ellipse
# preview stays until the third release erases it and draws the filled chord; the next press
# starts a new chord.
picture 100 80
shape chord
brush color=#FFFF00
drag 10 10 90 70 steps=4
print shape
pixel 10 40
click 90 40
print shape
click 50 10
print shape
pixel 10 40
pixel 50 10
pixel 75 25
pixel 30 60
pixel 50 40
down 5 5
print shape
up 5 5
print shape
