"""Keys typed ahead of the screen are dropped by one rule (screen/type_ahead.h): a window that is
the user's next step takes them, a question that guards a step sets aside the burst typed
before it could be seen and says which keys it set aside, and what no window will take goes at
once. No other code empties the event queue or picks the pending codes to drop: checked in the
symbols each object references and in the calls the syntax tree resolves.
"""
from tests.support.homes.homes import Allowed, CallHome, Calls, ValueHome

CALLS = [
    Calls("empties the event queue", ["flush_input"], ["flush_input"]),
    Calls("drops pending codes by a rule of its own", ["drop_pending_codes"],
          ["drop_pending_codes"]),
    Calls("empties the window system's queue under the event queue",
          ["SDL_FlushEvent", "SDL_FlushEvents", "SDL_PeepEvents"],
          ["SDL_FlushEvent", "SDL_FlushEvents", "SDL_PeepEvents"]),
]

ALLOWED = [
    Allowed("screen/type_ahead.cpp", "settle_pending_codes",
            "the home: what no window will take, the burst typed before a guarded question "
            "could be seen, and what is left of a gesture (the keys typed after it stay)"),
]

HOMES = [
    CallHome("the type-ahead rule", CALLS, ALLOWED,
             "drop typed-ahead keys through screen/type_ahead.h (drop_type_ahead, TypeAheadGuard, "
             "NextStepWindow), or name the place in tests/screen/home_type_ahead.py with why"),
]

# A loop that takes codes from the queue and keeps none drops the keys typed ahead as surely as
# flush_input: each such loop stands here by its function, with why.
DRAINS_ALLOWED = [
    Allowed("editor/hover.cpp", "pending_input",
            "takes only the ticks it peeked at; any other code stays first in the queue"),
    Allowed("screen/event_queue.cpp", "drop_stray_codes",
            "the queue's own: what no hand typed goes, the typed keys are set aside first and "
            "put back"),
]

HOMES.append(
    ValueHome("the type-ahead rule (a queue read empty)", "drain", DRAINS_ALLOWED,
              "the event queue read empty outside the type-ahead rule: drop typed-ahead keys "
              "through screen/type_ahead.h, or name the function in "
              "tests/screen/home_type_ahead.py with why"))
