"""Writes the DXF files of the import's table of cases and, beside each, the model-space
geometry as ezdxf sees it (flattened into world XY polylines, as JSON):

- paper: a model with a layout's title block and frame, and an insert, in paper space;
- inches: a drawing whose header says it is in inches;
- layers: more named layers than the job has, and a layer number past the last;
- lower: entity names in lower case and a UTF-8 byte-order mark before the first line
  (the geometry is that of the file before it was so written).

    make_import_cases.py FOLDER
"""
import json
import sys

import ezdxf
from ezdxf import path as ezpath

FLATTENING = 0.0005


def flatten(entity):
    if entity.dxftype() == "POINT":
        p = entity.dxf.location
        return [[[p.x, p.y]]]
    return [[[v.x, v.y] for v in ezpath.make_path(entity).flattening(FLATTENING)]]


def model_shapes(doc):
    shapes = []
    for entity in doc.modelspace():
        shapes += flatten(entity)
    return shapes


def save(folder, name, doc, text=None):
    path = f"{folder}/{name}.dxf"
    doc.saveas(path)
    if text is not None:
        with open(path, "rb") as f:
            data = f.read()
        with open(path, "wb") as f:
            f.write(text(data))
    with open(f"{folder}/{name}.json", "w") as f:
        json.dump(model_shapes(doc), f)


def paper(folder):
    doc = ezdxf.new("R2000")
    msp = doc.modelspace()
    msp.add_line((0, 0), (30, 0))
    msp.add_circle((15, 10), 5)
    frame = doc.blocks.new("FRAME")
    frame.add_line((0, 0), (100, 0))
    layout = doc.layouts.get("Layout1")
    layout.add_lwpolyline([(0, 0), (297, 0), (297, 210), (0, 210)], close=True)
    layout.add_line((200, 0), (200, 40))
    layout.add_blockref("FRAME", (10, 10))
    save(folder, "paper", doc)


def inches(folder):
    doc = ezdxf.new("R2000")
    doc.header["$INSUNITS"] = 1
    doc.modelspace().add_line((0, 0), (2, 1))
    doc.modelspace().add_arc((1, 1), 0.5, 0, 180)
    save(folder, "inches", doc)


def layers(folder):
    doc = ezdxf.new("R2000")
    msp = doc.modelspace()
    for n in range(250):
        msp.add_line((n, 0), (n, 5), dxfattribs={"layer": f"L{n:03d}"})
    msp.add_line((0, 10), (5, 10), dxfattribs={"layer": "250"})
    save(folder, "layers", doc)


def lower(folder):
    doc = ezdxf.new("R12")
    msp = doc.modelspace()
    msp.add_line((0, 0), (8, 0))
    msp.add_arc((4, 0), 4, 0, 180)
    msp.add_point((2, 2))

    def written(data):
        for name in (b"LINE", b"ARC", b"POINT", b"ENDSEC", b"SECTION", b"ENTITIES"):
            data = data.replace(b"\n" + name + b"\r\n", b"\n" + name.lower() + b"\r\n")
            data = data.replace(b"\n" + name + b"\n", b"\n" + name.lower() + b"\n")
        return b"\xef\xbb\xbf" + data

    save(folder, "lower", doc, written)


if __name__ == "__main__":
    for make in (paper, inches, layers, lower):
        make(sys.argv[1])
