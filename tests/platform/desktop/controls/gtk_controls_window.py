# A GTK 3 window with a label, an entry and a button, for the tests that read other windows'
# controls through the accessibility service and that type into it. Prints "ready" once shown
# and "text <hex>" each time the entry's text changes (hex of its UTF-8). --lag-ms makes a
# window that lags behind: each time it has handled the events it holds, it sleeps that long
# before it reads more.
#
#   gtk_controls_window.py --titled T [--label L] [--text V] [--button B] [--lag-ms N]
import sys
import time

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import GLib, Gtk  # noqa: E402

options = dict(zip(sys.argv[1::2], sys.argv[2::2]))
window = Gtk.Window(title=options.get("--titled", "Controls"))
box = Gtk.Box(orientation=Gtk.Orientation.VERTICAL)
if "--label" in options:
    box.add(Gtk.Label(label=options["--label"]))
entry = Gtk.Entry()
entry.set_text(options.get("--text", ""))
box.add(entry)
entry.connect(
    "changed", lambda e: print("text " + e.get_text().encode().hex(), flush=True)
)
if "--button" in options:
    box.add(Gtk.Button(label=options["--button"]))
window.add(box)
window.connect("destroy", Gtk.main_quit)
window.show_all()


def ready():
    print("ready", flush=True)
    return False


GLib.idle_add(ready)
if "--lag-ms" in options:
    lag = int(options["--lag-ms"]) / 1000
    # An idle call runs once the events at hand have been handled.
    GLib.idle_add(lambda: time.sleep(lag) or True)
Gtk.main()
