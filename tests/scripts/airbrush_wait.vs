# The airbrush lays a dab on a move only when more than its interval (100 ms) has passed on the
# clock; 50 % red over white gives (255, 128, 128), the halves rounded to even.
shape airbrush
airbrush size=20 intensity=50 color=#FF0000
down 30 30
wait 100
move 30 30
pixel 30 30
wait 1
move 80 30
pixel 80 30
wait 50
move 130 30
pixel 130 30
# Out of range: the dab stays 20 pixels across.
airbrush size=5
wait 60
move 180 30
up 180 30
pixel 180 30
pixel 186 30
pixel 195 30
