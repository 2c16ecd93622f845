# Makes the multi-frame fixtures of the image tests (run with Pillow: python3 make_frames.py).
from PIL import Image

frames = [Image.new('RGB', (4, 3), c) for c in [(255, 0, 0), (0, 255, 0), (0, 0, 255)]]
frames[0].save('three_frames.gif', save_all=True, append_images=frames[1:], duration=[100, 200, 300], loop=0,
               disposal=1)
pages = [Image.new('RGB', (4, 3), (255, 0, 0)), Image.new('RGB', (6, 5), (0, 0, 255))]
pages[0].save('two_pages.tif', save_all=True, append_images=pages[1:])
# Two animations that say how often they repeat in different ways: not at all (no loop extension), twice.
short = [Image.new('RGB', (2, 2), c) for c in [(255, 0, 0), (0, 255, 0)]]
short[0].save('plays_once.gif', save_all=True, append_images=short[1:], duration=[50, 50])
short[0].save('repeats_twice.gif', save_all=True, append_images=short[1:], duration=[50, 50], loop=2)
