# Undo and redo: a rectangle and a blur taken back and made again; a resize undone restores the
# size; an unfinished arc taken back leaves nothing; a new change discards what could be redone.
print undo
picture 60 40
shape rectangle
pen color=#FF0000 width=3
drag 10 10 50 30
pixel 10 10
shape star
drag 30 20 45 30
print undo
effect 3 ebar=4
use
print undo
undo
print undo
print redo
undo
undo
pixel 10 10
print redo
redo
pixel 10 10
picture 100 100
print size
undo
print size
print redo
shape arc
drag 5 5 50 35
print undo
undo
pixel 27 5
print shape
print undo
edit grayscale
print redo
print undo
background red=1 green=2 blue=3
use
print undo
text Hi x=2 y=2 w=40 h=20 height=-14
print undo
undo
undo
print undo
print redo
