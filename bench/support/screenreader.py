#!/usr/bin/python3
# Stands in for a screen reader: registers for the events one listens to while a doctor types (text
# changes, caret moves, focus), so that the accessibility bridge of the program under test sends
# them, and reads the inserted text of each change as a reader speaks it. Runs until killed.
import sys

import pyatspi

count = 0


def on_event(event):
    global count
    count += 1
    # What a reader speaks of a change: the inserted text, which the event carries.
    _ = event.any_data


for name in ("object:text-changed", "object:text-caret-moved", "object:state-changed:focused",
             "focus:"):
    pyatspi.Registry.registerEventListener(on_event, name)
print("listening", flush=True)
try:
    pyatspi.Registry.start()
finally:
    print("events", count, file=sys.stderr)
