# Blend with the clipboard: nothing without a bitmap or with one of another size, half and half with a picture of the same size.
picture 64 48
shape rectangle
pen color=#204080
brush color=#E0A030
drag 8 6 40 30
shape ellipse
brush color=#30C060
drag 30 20 60 44
shape line
pen color=#FF0000 width=3
drag 0 47 63 0
savebmp /tmp/vorbel-fx_blend-clip.bmp
edit flipright
clipboard --empty
effect 52 ebar=50
use
pixel 20 15
clipboard /tmp/vorbel-fx_blend-clip.bmp
picture 65 48
effect 52 ebar=50
use
pixel 20 15
picture 64 48
effect 52 ebar=50
use
pixel 20 15
expect-no-message
