# Flood fill with a tolerance: near shades fill together, the exact fill keeps them apart.
picture 40 20
brush color=#F0F0F0
shape rectangle
pen style=clear
drag 20 0 40 20
shape floodfill
brush color=#FF0000
# Exact (tolerance 0, the default): only the white half turns red.
click 5 5
pixel 5 5
pixel 30 5
# Undo, then within 15 per channel: the near grey half goes with it.
undo
set tolerance 15
click 5 5
pixel 5 5
pixel 30 5
