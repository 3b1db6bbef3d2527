#!/usr/bin/python3
"""Draws the picture behind the splash screen and the About box (data/config/bitmaps/imvara_product.png).

The lower fifth stays light: the box writes its version, address and rights lines there in dark blue.
Run with Debian's python3 and python3-pil; commit the regenerated picture.
"""
import os
import random

from PIL import Image, ImageDraw, ImageFont

W, H = 448, 272
HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "data", "config", "bitmaps", "imvara_product.png")
FONTS = "/usr/share/fonts/truetype"


def font(name, size):
    for folder in ("dejavu", "liberation2", "liberation"):
        path = os.path.join(FONTS, folder, name)
        if os.path.exists(path):
            return ImageFont.truetype(path, size)
    return ImageFont.load_default()


def main():
    img = Image.new("RGB", (W, H), (244, 246, 250))
    draw = ImageDraw.Draw(img)
    band = 190
    for y in range(band):  # dark blue band, lighter towards its foot
        t = y / band
        draw.line([(0, y), (W, y)], fill=(int(12 + 30 * t), int(24 + 48 * t), int(72 + 70 * t)))
    draw.line([(0, band), (W, band)], fill=(200, 40, 40), width=3)  # the scanner's red line

    rng = random.Random(7)  # a bar code drawn from fixed widths, the same on every run
    x = 300
    while x < 420:
        w = rng.choice((1, 2, 3, 4))
        draw.rectangle([x, 40, x + w - 1, 150], fill=(235, 240, 250))
        x += w + rng.choice((1, 2, 3))
    draw.line([(290, 95), (430, 95)], fill=(230, 60, 60), width=2)

    draw.text((24, 52), "Imvara", font=font("DejaVuSans-Bold.ttf", 54), fill=(255, 255, 255))
    draw.text((27, 122), "Scanner configuration and imaging", font=font("DejaVuSans.ttf", 15), fill=(200, 212, 235))
    draw.text((27, 146), "Veltrix", font=font("DejaVuSans-Oblique.ttf", 13), fill=(170, 185, 215))
    os.makedirs(os.path.dirname(OUT), exist_ok=True)
    img.save(OUT, optimize=True)


if __name__ == "__main__":
    main()
