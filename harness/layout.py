"""Where the window's parts are, in pixels of its client area: the drawing area, and the middle
of each button, where a click on it lands."""

AREA_X, AREA_Y, AREA_WIDTH, AREA_HEIGHT = 16, 8, 656, 416
LOAD_AND_DRAW = (696 + 37, 64 + 16)  # the middle of "nacitaj a kresli", 75 x 32
QUIT = (696 + 37, 256 + 11)  # the middle of "ukonci", 75 x 23
