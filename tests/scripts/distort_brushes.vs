# Distortion brushes through the script runner, on a red cross (row 20, column 40) on white.
picture 64 48
pen color=#FF0000 width=1
drag 0 20 64 20
drag 40 0 40 48
# A rotate drag of 20 pixels to the left: a disc of radius 20 about (32, 24) turned by 180
# degrees, so pixel (x, y) of the square comes from (63 - x, 47 - y). The turned bars show at
# column 23 and row 27; where the turned square is white the snapshot shows, so the old bars
# stay too; outside the square nothing changes.
shape rotatebrush
down 32 24
move 12 24
up 12 24
pixel 23 10
pixel 45 27
pixel 40 20
pixel 24 28
pixel 23 2
print shape
# A press and release without a move changes nothing.
shape twistbrush
click 32 24
pixel 23 10
# zoombrush with pen width 5 enlarges the 11 x 11 square around the mouse over the picture and
# gives the picture back at the release.
pen width=5
shape zoombrush
down 40 20
move 40 20
pixel 32 24
pixel 0 20
up 40 20
pixel 0 20
pixel 23 10
# zoomkeepbrush keeps the view and hands over to a fine freehand pen.
shape zoomkeepbrush
down 40 20
move 40 20
up 40 20
pixel 32 24
pixel 0 20
print shape
print pen
