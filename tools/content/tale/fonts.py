"""Bundles the app's fonts: copies freely licensed fonts from Debian packages into
resource/fonts/ with their licence files, and writes the table fonts.txt that maps every font
name the description files use ("Name=file.ttf", one per line) to a bundled file.
"""
import glob
import os
import re
import shutil

# Debian package, font file, the folder it is installed in
FILES = {
    "Comfortaa-Bold.ttf": ("fonts-comfortaa", "/usr/share/fonts/truetype/comfortaa"),
    "Quicksand-Bold.ttf": ("fonts-quicksand", "/usr/share/fonts/truetype/quicksand"),
    "Quicksand-Medium.ttf": ("fonts-quicksand", "/usr/share/fonts/truetype/quicksand"),
    "Andika-Regular.ttf": ("fonts-sil-andika", "/usr/share/fonts/truetype/andika"),
}

# the names used in description files and book.xml, and what stands in for them
TABLE = {
    "Questrian": "Comfortaa-Bold.ttf",      # titles and display lettering
    "Bariol-Bold": "Quicksand-Bold.ttf",    # buttons, labels, messages
    "Bariol": "Quicksand-Medium.ttf",
    "Bariol-Regular": "Quicksand-Medium.ttf",
    "Andika": "Andika-Regular.ttf",         # the tale's text: letter shapes made for young readers
    "System": "Quicksand-Medium.ttf",       # items that name no font
}


def used_font_names(assets):
    names = set()
    for path in glob.glob(os.path.join(assets, "**", "*.xml"), recursive=True):
        with open(path, encoding="utf-8", errors="replace") as f:
            names.update(re.findall(r'\bfont="([^"]*)"', f.read()))
    return names


def build(assets):
    out = os.path.join(assets, "resource", "fonts")
    lic = os.path.join(out, "licenses")
    os.makedirs(lic, exist_ok=True)
    for name, (package, folder) in FILES.items():
        shutil.copyfile(os.path.join(folder, name), os.path.join(out, name))
        shutil.copyfile("/usr/share/doc/%s/copyright" % package, os.path.join(lic, package + ".copyright.txt"))
    table = dict(TABLE)
    for name in sorted(used_font_names(assets) - set(table)):
        # a new name in a screen file: give it the label font and say so
        print("fonts: no font chosen for \"%s\"; using %s (add it to tools/content/tale/fonts.py)"
              % (name, TABLE["Bariol-Bold"]))
        table[name] = TABLE["Bariol-Bold"]
    with open(os.path.join(out, "fonts.txt"), "w") as f:
        for name in sorted(table):
            f.write("%s=%s\n" % (name, table[name]))
    print("fonts: %d files, %d names" % (len(FILES), len(table)))
