# Morph brushes through the script runner, on a blue bar (rows 19..28) crossed by a red bar
# (columns 27..36) on white.
picture 64 48
pen color=#0000FF width=10
drag -20 24 84 24
pen color=#FF0000
drag 32 -20 32 68
pen width=1
# mbHorOval, a drag of 20 to the right: radius 20, the thinnest band (columns 27..36, all red)
# stretched over the disc about (32, 24). Inside the disc red, outside it the picture as it was.
shape mbHorOval
down 32 24
move 52 24
pixel 15 24
pixel 26 10
pixel 12 4
pixel 50 24
# A second move of radius 10: only the latest disc shows, the first one is gone again.
move 42 24
pixel 15 24
pixel 26 10
pixel 25 24
up 42 24
# mbVerBox, radius 20 to the right: the ten rows 19..28 stretched over the square
# (12, 4)..(51, 43); column 15 of that band is blue all the way down.
shape mbVerBox
down 32 24
move 52 24
pixel 15 5
pixel 15 43
pixel 11 5
pixel 32 5
# A smaller square after it: the first square stays where the new one does not reach.
move 42 24
pixel 15 5
up 42 24
# mbRound straight down squeezes each row of the disc toward its middle column.
shape mbRound
down 32 24
move 32 44
pixel 14 24
pixel 32 24
up 32 44
# A press and release without a move changes nothing.
shape mbSplitWaste
click 20 20
pixel 14 24
print shape
# One pixel: the square cannot land on the picture, nothing changes even for a huge drag.
picture 1 1
shape mbHorBox
drag 0 0 100000 -100000
pixel 0 0
