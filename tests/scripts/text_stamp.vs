# The text overlay's Paint through the script: black text inside its box, white left out.
picture 120 60
brush color=#FFFF00
shape floodfill
click 5 5
text "Vorbel" x=10 y=5 w=100 h=50 angle=0 height=-24 bold
pixel 0 0
pixel 60 30
print size
