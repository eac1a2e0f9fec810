# Quick backgrounds into the preview, then onto the picture with "use".
picture 6 4
# Sub in the window's red lands in the blue channel: at x 0, y 1 it is -1, so 255.
background red=2 green=17 blue=18
use
pixel 0 1
pixel 5 3
# Values and factor; left-out values keep what the generator holds.
background red=0 green=3 blue=18 rv=40 bv=200 factor=64
use
pixel 5 3
background red=17 green=17 blue=17
use
pixel 2 3
# A presets line: the factor taken modulo 256, fields after the seventh ignored.
preset Stripes=0,3,18,40,0,200,300,7
use
pixel 5 3
# Without "=" nothing happens; a bad line says so and renders nothing.
preset "no separator"
expect-no-message
preset Short=1,2,3
expect-message "Error in Presets"
preset Name=With=0,0,0,0,0,0,16
expect-message "Error in Presets"
# The preview has the picture's size; a factor below 16 is held at 16.
picture 3 2
preset P=17,18,0,1,2,3,5
picture 6 4
use
pixel 2 1
pixel 3 1
pixel 2 2
expect-no-message
