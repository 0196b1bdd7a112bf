"""The unit factor has one home: MILLIMETRES_PER_INCH with job_units_factor and units_factor in
records/job_settings.h. A length, speed or feed that changes unit anywhere else takes it from
there; a 25.4 written again, in any spelling (a literal, a macro, a constant) or worked out of
others (2.54 * 10.0, 254.0 / 10.0, x * 254 / 10, or a rounded 0.03937, which drifts two parts in
a million each way), is a second home that the next change of the factor's use would miss. The
syntax tree folds each chain of '*' and '/' over its literals, as the compiler does.
"""
from tests.support.homes.homes import Allowed, ValueHome

ALLOWED = [
    Allowed("records/job_settings.h", "MILLIMETRES_PER_INCH",
            "the home itself"),
    Allowed("platform/printing.cpp", "MM_PER_INCH",
            "the printer's paper sizes come in millimetres and its pages in points; the platform "
            "sits below the records and cannot reach the home"),
    Allowed("import/dxf_pairs.cpp", "DXF_UNITS",
            "the US survey inch, two parts in a million longer than the inch: a unit of its own"),
    Allowed("platform/printing.cpp", "queue_resolution",
            "a printer's dots per centimetre made dots per inch, below the records"),
]

HOMES = [
    ValueHome("the unit factor", "unit", ALLOWED,
              "the unit factor is written outside records/job_settings.h; take "
              "MILLIMETRES_PER_INCH, job_units_factor or units_factor from there"),
]
