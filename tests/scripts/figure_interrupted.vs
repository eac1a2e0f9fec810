# A figure waiting for its next stroke when a command runs: undoing the command keeps the figure
# going; undoing its first stroke as well takes it back, and the tool starts afresh instead of
# completing a figure from a stroke that is gone.
picture 60 40
pen color=#FF0000
shape arc
drag 5 5 50 35
edit grayscale
undo
print shape
undo
print shape
drag 10 30 20 30
click 15 35
pixel 22 34
shape bezier
drag 5 5 50 35
edit trace
undo
undo
print shape
drag 10 30 20 30
click 15 35
click 15 38
print shape
pixel 27 20
print undo
