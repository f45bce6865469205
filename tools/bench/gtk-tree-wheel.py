#!/usr/bin/python3
# The anchor of the wheel benchmark: a GTK 3 tree view of the same rows
# ("Row N", 44 pixels high) in a window 400 x 600 at (0, 0) of $DISPLAY. It
# prints "ready" once it has drawn, then measures while zuruva_wheel_driver
# turns the wheel over it: the CPU time of the process from the first notch
# until the notches have arrived and it has been idle for 300 ms, divided by
# the notches, and the time of each frame (layout to the end of the paint).
#   gtk-tree-wheel.py [ROWS] [NOTCHES] [SECONDS]
import resource
import sys
import time

import gi

gi.require_version("Gdk", "3.0")
gi.require_version("Gtk", "3.0")
from gi.repository import GLib, Gdk, Gtk  # noqa: E402

rows = int(sys.argv[1]) if len(sys.argv) > 1 else 1000000
notches = int(sys.argv[2]) if len(sys.argv) > 2 else 400
seconds = int(sys.argv[3]) if len(sys.argv) > 3 else 60


def cpu_ms():
    u = resource.getrusage(resource.RUSAGE_SELF)
    return (u.ru_utime + u.ru_stime) * 1000.0


store = Gtk.ListStore(str)
for i in range(rows):
    store.append(("Row %d" % i,))

view = Gtk.TreeView(model=store)
view.set_headers_visible(False)
view.set_fixed_height_mode(True)
cell = Gtk.CellRendererText()
cell.set_fixed_size(-1, 44)
column = Gtk.TreeViewColumn("Row", cell, text=0)
column.set_sizing(Gtk.TreeViewColumnSizing.FIXED)
view.append_column(column)
scroll = Gtk.ScrolledWindow()
scroll.add(view)
window = Gtk.Window(type=Gtk.WindowType.POPUP)
window.set_default_size(400, 600)
window.move(0, 0)
window.add(scroll)

state = {"notches": 0, "events": 0, "cpu_start": 0.0, "last": 0.0, "frames": [], "frame_start": None,
         "ready": False, "deadline": time.monotonic() + seconds, "timed_out": False}


def on_scroll(_widget, event):
    if state["notches"] == 0:
        state["cpu_start"] = cpu_ms()
    if event.direction in (Gdk.ScrollDirection.UP, Gdk.ScrollDirection.DOWN):
        state["notches"] += 1
    elif event.direction == Gdk.ScrollDirection.SMOOTH:
        state["notches"] += abs(event.delta_y)
    state["events"] += 1
    state["last"] = time.monotonic()
    return False


def on_layout(_clock):
    state["frame_start"] = time.perf_counter()


def on_after_paint(_clock):
    if state["frame_start"] is not None and state["notches"] > 0:
        state["frames"].append((time.perf_counter() - state["frame_start"]) * 1000.0)
        state["frame_start"] = None
    if not state["ready"]:
        state["ready"] = True
        print("ready", flush=True)


def tick():
    now = time.monotonic()
    done = state["notches"] >= notches and now - state["last"] > 0.3
    state["timed_out"] = now > state["deadline"]
    if done or state["timed_out"]:
        Gtk.main_quit()
        return False
    return True


view.connect("scroll-event", on_scroll)
window.show_all()
clock = window.get_frame_clock()
clock.connect("layout", on_layout)
clock.connect("after-paint", on_after_paint)
GLib.timeout_add(50, tick)
Gtk.main()
cpu = cpu_ms() - state["cpu_start"]
frames = state["frames"]
measured = max(state["notches"], 1)
print("gtk3     rows=%-8d notches=%-4d scroll_evts=%-4d frames=%-4d cpu_ms_per_notch=%.9f frame_mean_ms=%.6f "
      "frame_max_ms=%.6f%s" % (rows, state["notches"], state["events"], len(frames), cpu / measured,
                                 sum(frames) / max(len(frames), 1), max(frames) if frames else 0.0,
                                 " (timed out)" if state["timed_out"] else ""))
sys.exit(1 if state["timed_out"] else 0)
