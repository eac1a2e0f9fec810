// The script runner arrives here.
