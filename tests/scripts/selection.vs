# Selection commands: a red square cut and pasted elsewhere, copied, scaled, rotated and cropped.
picture 20 10
pen color=#FF0000
brush color=#FF0000
shape rectangle
drag 2 2 6 6
brush color=#0000FF
select 2 2 5 5
cut
pixel 3 3
paste 10 1
pixel 11 2
pixel 3 3
select 10 1 13 4
copy
select none
paste
pixel 0 0
delete
select 100 100 200 200
delete
pixel 0 0
scale 40 20 filter=nearest
print size
pixel 21 3
rotate 90
print size
rotate 270
print size
select 20 2 27 9
crop
print size
pixel 0 0
scale 0 5
print undo
undo
print size
paste 1 1
print undo
undo
pixel 1 1
print redo
