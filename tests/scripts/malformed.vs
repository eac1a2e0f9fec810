print size
drag 1 2 3
