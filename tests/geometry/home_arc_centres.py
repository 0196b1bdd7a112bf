"""An arc's centre is fitted to its ends in one place: fit_arc_centre_to_chord
(geometry/contour_kernel.h), which keeps the centre the arc came with. Placed from its ends and
its radius alone, the centre of an arc near a half circle moves by the root of the ends' rounding
times the diameter (0.04 mm on a 21 mm circle a metre from the origin in single precision): no
path of an item, a tool path or an output works an arc's centre out again that way. The calls
that place a centre from the ends and a radius alone stand only where the radius itself is what
was chosen (typed by the user, kept with a sweep the user set, widened on purpose) or is all
there is (an R word of a program read back), each named below with why: checked in the symbols
each object references and in the calls the syntax tree resolves.
"""
from tests.support.homes.homes import Allowed, CallHome, Calls

PLACERS = ["arc_centre_from_chord", "fit_arc_centre", "nc_arc_center"]

CALLS = [
    Calls("places an arc's centre from its ends and a radius alone", PLACERS, PLACERS),
]

ALLOWED = [
    Allowed("geometry/contour_kernel.cpp", "fit_arc_centre_to_chord",
            "the home: away from a half circle the radius sets the centre's distance from the "
            "chord, which an error of the radius moves by twice itself at most"),
    Allowed("geometry/contour_network.cpp", "widen_arc",
            "an arc at a cusp is given a larger radius on purpose, and its centre follows it"),
    Allowed("nc/back_plot.cpp", "write_moves_of_line",
            "an R word of a program read back gives the radius and no centre"),
    Allowed("geometry/item_geometry.cpp", "rederive_arc",
            "an edit that keeps the sweep the user set: the radius follows the sweep"),
    Allowed("geometry/symmetric_nodes.cpp", "refit_middle_arc",
            "the arc across the mirror keeps the radius the user drew"),
    Allowed("editor/item_page_rules.cpp", "arc_page_set_radius",
            "the radius the user typed on the arc's page"),
    Allowed("commands/shape_solvers.cpp", "two_node",
            "an arc drawn through two points with the radius the user gave"),
    Allowed("commands/shape_solvers.cpp", "arc_by_field",
            "an arc drawn about a centre through two points with the radius the user gave"),
]

HOMES = [
    CallHome("the arc's centre", CALLS, ALLOWED,
             "an arc's centre placed from its ends and a radius alone: fit it to its ends with "
             "fit_arc_centre_to_chord (geometry/contour_kernel.h), which keeps the centre it came "
             "with, or name the place in tests/geometry/home_arc_centres.py with why"),
]
