# Sizes the program refuses are reported and the picture keeps its size.
picture 0 10
expect-message "A picture must be at least 1 pixel wide and high; 0 x 10 is not possible."
picture 70000 70000
expect-message "A picture of 70000 x 70000 pixels is larger than Vorbel accepts (at most 268435456 pixels)."
print size
picture 300 200
print size
expect-no-message
