"""Writes the DXF files of the import's table of cases and, beside each, the model-space
geometry as ezdxf sees it (flattened into world XY polylines, as JSON):

- paper: a model with a layout's title block and frame, and an insert, in paper space;
- inches: a drawing whose header says it is in inches;
- layers: more named layers than the job has, and a layer number past the last;
- lower: entity names in lower case and a UTF-8 byte-order mark before the first line
  (the geometry is that of the file before it was so written);
- glyphs: small lettering of splines in a drawing in inches, its geometry flattened finely
  enough to judge it at true size;
- numbers: sound lines beside entities whose numbers are beyond range (written as markers,
  then replaced): the geometry is that of the sound ones;
- attributes: an insert of a block whose attribute values are text, beside a line;
- degenerate: a line of no length and an arc and a circle of no radius beside a sound line
  (the geometry leaves them out);
- degenerate_polylines: polylines of one vertex and of no length, and a SOLID whose corners
  meet, beside a sound polyline (the geometry leaves them out);
- sound_AC1009 .. sound_AC1032: a sound drawing of the kinds the reader draws, with a second
  layout, in every version ezdxf writes (their objects hold extents of 1e20 meaning "none");
- cut: a drawing whose file ends in the middle of its last entity, an arc (the geometry leaves
  it out);
- block_spline: a spline in a block, its control points written without their Z groups, and
  an insert of the block (the geometry is that of the insert).
- meeting_arcs: arcs whose end angle meets their start angle, as the same number (no span:
  nothing drawn) and as a number whole turns away (a whole circle), flat and seen at a slant,
  beside an ordinary arc;
- meeting_arcs_block: such arcs in a block, inserted turned and scaled, and mirrored.

    make_import_cases.py FOLDER
"""
import json
import sys

import ezdxf
from ezdxf import path as ezpath

FLATTENING = 0.0005


def flatten(entity, distance=FLATTENING):
    if entity.dxftype() == "POINT":
        p = entity.dxf.location
        return [[[p.x, p.y]]]
    if entity.dxftype() == "INSERT":
        out = []
        for child in entity.virtual_entities():
            if child.dxftype() not in ("ATTRIB", "ATTDEF", "TEXT"):
                out += flatten(child, distance)
        return out
    return [[[v.x, v.y] for v in ezpath.make_path(entity).flattening(distance)]]


def model_shapes(doc, distance=FLATTENING, keep=lambda entity: True):
    shapes = []
    for entity in doc.modelspace():
        if keep(entity):
            shapes += flatten(entity, distance)
    return shapes


def save(folder, name, doc, text=None, distance=FLATTENING, keep=lambda entity: True):
    path = f"{folder}/{name}.dxf"
    doc.saveas(path)
    if text is not None:
        with open(path, "rb") as f:
            data = f.read()
        with open(path, "wb") as f:
            f.write(text(data))
    with open(f"{folder}/{name}.json", "w") as f:
        json.dump(model_shapes(doc, distance, keep), f)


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


def glyphs(folder):
    doc = ezdxf.new("R2000")
    doc.header["$INSUNITS"] = 1
    msp = doc.modelspace()
    # Letters a fifth of an inch high: at the millimetre tolerance taken as inches they would
    # come in as a few straight strokes.
    for k, x in enumerate((0.0, 0.25, 0.5)):
        msp.add_open_spline([(x, 0), (x + 0.05, 0.2), (x + 0.15, 0.2), (x + 0.2, 0.0), (x + 0.1, 0.08 + 0.02 * k)],
                            degree=3)
    msp.add_rational_spline([(0.8, 0), (0.9, 0.25), (1.0, 0)], weights=[1, 3, 1], degree=2)
    save(folder, "glyphs", doc, distance=0.00002)


NUMBER_MARKS = {b"777.25": b"1e11", b"888.5": b"1e400", b"999.75": b"nan"}


def numbers(folder):
    doc = ezdxf.new("R12")
    msp = doc.modelspace()
    msp.add_line((0, 0), (10, 0))
    msp.add_line((777.25, 0), (5, 5))
    msp.add_circle((5, 5), 888.5)
    msp.add_line((999.75, 1), (2, 2))
    msp.add_circle((20, 5), 2)

    def written(data):
        for mark, value in NUMBER_MARKS.items():
            data = data.replace(mark, value)
        return data

    def sound(entity):
        numbers = []
        for name in ("start", "end", "center"):
            if entity.dxf.hasattr(name):
                numbers += list(entity.dxf.get(name))
        if entity.dxf.hasattr("radius"):
            numbers.append(entity.dxf.radius)
        return not any(float(mark) in numbers for mark in NUMBER_MARKS)

    save(folder, "numbers", doc, written, keep=sound)


def attributes(folder):
    doc = ezdxf.new("R2000")
    tag = doc.blocks.new("TAG")
    tag.add_attdef("PART", (0, 0), dxfattribs={"height": 2})
    tag.add_attdef("NUMBER", (0, 3), dxfattribs={"height": 2})
    msp = doc.modelspace()
    msp.add_line((0, 0), (30, 0))
    insert = msp.add_blockref("TAG", (5, 5))
    insert.add_attrib("PART", "bracket", (5, 5))
    insert.add_attrib("NUMBER", "17", (5, 8))
    save(folder, "attributes", doc)


def degenerate(folder):
    doc = ezdxf.new("R12")
    msp = doc.modelspace()
    msp.add_line((0, 0), (12, 0))
    msp.add_line((3, 3), (3, 3))
    msp.add_arc((5, 5), 0, 0, 90)
    msp.add_circle((8, 8), 0)
    save(folder, "degenerate", doc, keep=lambda e: e.dxftype() == "LINE" and e.dxf.start != e.dxf.end)


def degenerate_polylines(folder):
    doc = ezdxf.new("R2000")
    doc.units = ezdxf.units.MM
    msp = doc.modelspace()
    msp.add_lwpolyline([(0, 0), (10, 0), (10, 5)])
    msp.add_lwpolyline([(3, 3), (3, 3)])
    msp.add_lwpolyline([(5, 5)])
    msp.add_lwpolyline([(6, 6, 0.5), (6, 6, 0)], format="xyb", close=True)
    msp.add_polyline2d([(7, 7), (7, 7)])
    msp.add_polyline2d([(8, 8)])
    msp.add_solid([(9, 9), (9, 9), (9, 9), (9, 9)])
    save(folder, "degenerate_polylines", doc, keep=lambda e: e.dxftype() == "LWPOLYLINE" and len(e) == 3)


def sound(folder):
    for version in ezdxf.const.versions_supported_by_new:
        doc = ezdxf.new(version)
        doc.units = ezdxf.units.MM
        msp = doc.modelspace()
        msp.add_line((0, 0), (10, 0))
        msp.add_circle((5, 5), 3)
        msp.add_arc((5, 5), 4, 0, 90)
        msp.add_point((1, 1))
        msp.add_polyline2d([(0, 0), (5, 5), (10, 0)])
        if version != "AC1009":
            msp.add_lwpolyline([(0, 0), (5, 5, 0, 0, 0.5), (10, 0)])
            msp.add_open_spline([(0, 0), (3, 4), (6, 0), (9, 4)], degree=3)
        doc.layouts.new("Sheet")
        save(folder, f"sound_{version}", doc)


def cut(folder):
    doc = ezdxf.new("R2000")
    doc.units = ezdxf.units.MM
    msp = doc.modelspace()
    msp.add_line((0, 0), (10, 0))
    msp.add_circle((5, 5), 3)
    msp.add_arc((5, 5), 4, 0, 90)

    def written(data):
        lines = data.split(b"\n")
        arc = lines.index(b"ARC\r" if lines[0].endswith(b"\r") else b"ARC")
        centre = next(k for k in range(arc, len(lines)) if lines[k].strip() == b"20")
        return b"\n".join(lines[: centre + 2]) + b"\n"

    save(folder, "cut", doc, written, keep=lambda e: e.dxftype() != "ARC")


def block_spline(folder):
    doc = ezdxf.new("R2000")
    doc.units = ezdxf.units.MM
    block = doc.blocks.new("CURVE")
    block.add_open_spline([(0, 0), (10, 20), (30, -20), (40, 0)], degree=3)
    doc.modelspace().add_blockref("CURVE", (100, 50), dxfattribs={"rotation": 30})

    def written(data):
        lines = data.split(b"\n")
        start = lines.index(b"BLOCKS\r" if lines[0].endswith(b"\r") else b"BLOCKS")
        end = next(k for k in range(start, len(lines)) if lines[k].strip() == b"ENDSEC")
        kept = lines[:start]
        k = start
        while k < len(lines):
            # A code 30 and its value, inside the blocks only.
            if start <= k < end and lines[k].strip() == b"30":
                k += 2
                continue
            kept.append(lines[k])
            k += 1
        return b"\n".join(kept)

    save(folder, "block_spline", doc, written)


def meeting_arcs(folder):
    doc = ezdxf.new("R2000")
    doc.units = ezdxf.units.MM
    msp = doc.modelspace()
    msp.add_arc((120, 0), 10, 45, 45)
    msp.add_arc((160, 0), 10, 45, 405)
    msp.add_arc((200, 0), 10, 0, 360)
    msp.add_arc((240, 0), 10, 405, 45)
    msp.add_arc((280, 0), 10, 30, 120)
    slant = {"extrusion": (0, 0.6, 0.8)}
    msp.add_arc((10, 10), 5, 60, 60, dxfattribs=slant)
    msp.add_arc((30, 10), 5, 60, 420, dxfattribs=slant)
    save(folder, "meeting_arcs", doc)


def meeting_arcs_block(folder):
    doc = ezdxf.new("R2000")
    doc.units = ezdxf.units.MM
    ring = doc.blocks.new("RING")
    ring.add_arc((0, 0), 5, 45, 45)
    ring.add_arc((0, 0), 5, 30, 390)
    ring.add_arc((20, 0), 5, 10, 100)
    msp = doc.modelspace()
    msp.add_blockref("RING", (300, 50), dxfattribs={"rotation": 30, "xscale": 2, "yscale": 2, "zscale": 2})
    msp.add_blockref("RING", (400, 50), dxfattribs={"xscale": -1})
    save(folder, "meeting_arcs_block", doc)


if __name__ == "__main__":
    for make in (paper, inches, layers, lower, glyphs, numbers, attributes, degenerate, degenerate_polylines, sound,
                 cut, block_spline, meeting_arcs, meeting_arcs_block):
        make(sys.argv[1])
