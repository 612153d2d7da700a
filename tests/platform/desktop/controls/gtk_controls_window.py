# A GTK 3 window with a label, an entry and a button, for the tests that read other windows'
# controls through the accessibility service. Prints "ready" once shown.
#
#   gtk_controls_window.py --titled T [--label L] [--text V] [--button B]
import sys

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
if "--button" in options:
    box.add(Gtk.Button(label=options["--button"]))
window.add(box)
window.connect("destroy", Gtk.main_quit)
window.show_all()


def ready():
    print("ready", flush=True)
    return False


GLib.idle_add(ready)
Gtk.main()
