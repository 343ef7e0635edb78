#!/usr/bin/env python3
# A small GTK 3 window for the AT-SPI tests: a menu bar (File > Mark, File > Add Tab) and a
# notebook of tabs. It prints "page N" when the current page changes, "marked" when the Mark
# item runs and "ready" once shown; "add" on its standard input adds a tab named "Added";
# "dialog" opens a modal dialog over the first window and takes its notebook out of the window, as
# a browser's dialog takes its tab strip out of its tree ("dialog up" once done); "undialog" closes
# the dialog and puts the notebook back ("dialog down"); "rename N TEXT" gives the first window's tab N
# (from 0) the accessible name TEXT ("renamed TEXT"); "name-menu TEXT" gives the first window's
# first menu the accessible name TEXT, as a browser renames a button of its own ("menu named
# TEXT"); "busy N" marks the notebook busy and not
# busy again N times, as pages busy and done in a browser's strip do (events no tab changes in).
# "child PROGRAM [NAME=VALUE]..." starts PROGRAM as its own child with those variables beside its
# own, as a browser's helper process; the child's output goes to the notebook's, "tochild LINE"
# writes LINE to the child's input, "endchild" closes it and waits for the child to end; the
# children go when the notebook does.
# "--windows N" first shows N such windows ("Notebook Test 1" to "Notebook Test N"), each with
# every tab, as a browser with N windows.
# "--class NAME" (before "--windows") gives the windows that class (their program name), as
# another program's.
# "--preferences" (before "--windows") adds Edit > Preferences..., which prints "preferences".
# "--content N" (after "--preferences", before "--windows") makes each tab's page a web document of
# N labels, as a browser's tree holds its pages' content under its tabs.
# Started with NO_AT_BRIDGE=1 it stays off the accessibility bus, its windows shown, as a browser
# whose tree comes late; "join" brings it onto the bus then ("joined").
import ctypes
import os
import shlex
import subprocess
import sys

import gi

gi.require_version("Atk", "1.0")
gi.require_version("Gdk", "3.0")
gi.require_version("Gtk", "3.0")
from gi.repository import GLib  # noqa: E402

PROGRAM = sys.argv[2] if sys.argv[1:2] == ["--class"] and len(sys.argv) > 2 else None
# Taken before the toolkit starts, which removes its own options ("--class NAME") from sys.argv.
ARGUMENTS = sys.argv[3 if PROGRAM else 1:]
if PROGRAM:
    # Before the toolkit starts, which names the window after the program.
    GLib.set_prgname(PROGRAM)
from gi.repository import Atk, Gdk, Gtk  # noqa: E402


def say(text):
    print(text, flush=True)


def main():
    if PROGRAM:
        Gdk.set_program_class(PROGRAM)
    arguments = list(ARGUMENTS)
    preferences = bool(arguments) and arguments[0] == "--preferences"
    if preferences:
        arguments = arguments[1:]
    content = 0
    if len(arguments) >= 2 and arguments[0] == "--content":
        content = max(0, int(arguments[1]))
        arguments = arguments[2:]
    count = 1
    if len(arguments) >= 2 and arguments[0] == "--windows":
        count = max(1, int(arguments[1]))
        arguments = arguments[2:]
    titles = arguments or ["Alpha", "Beta", "Gamma"]
    windows = [make_window("Notebook Test" if count == 1 else "Notebook Test %d" % (index + 1), titles, preferences, content)
               for index in range(count)]

    def run(command):
        if command == "add":
            windows[0].add_page("Added")
        elif command == "dialog":
            windows[0].open_dialog()
        elif command == "undialog":
            windows[0].close_dialog()
        elif command.startswith("child "):
            words = shlex.split(command[len("child "):])
            environment = dict(os.environ)
            environment.update(word.split("=", 1) for word in words[1:])
            children.append(subprocess.Popen(words[:1], stdin=subprocess.PIPE, env=environment))
        elif command.startswith("tochild ") and children:
            children[-1].stdin.write((command[len("tochild "):] + "\n").encode())
            children[-1].stdin.flush()
        elif command == "endchild" and children:
            child = children.pop()
            child.stdin.close()
            child.wait(10)
        elif command.startswith("rename "):
            parts = command.split(" ", 2)
            windows[0].rename_page(int(parts[1]), parts[2] if len(parts) > 2 else "")
        elif command == "join":
            join_the_bus()
        elif command.startswith("name-menu "):
            windows[0].name_menu(command[len("name-menu "):])
        elif command.startswith("busy "):
            for _ in range(int(command.split()[1])):
                windows[0].mark_busy()

    # Every whole line that came is run, a write of several lines too: the watch fires only while
    # the pipe holds bytes, so none may wait in a buffer of the reader's own.
    pending = [b""]

    def read_input(fd, _condition):
        chunk = os.read(fd, 65536)
        if not chunk:
            Gtk.main_quit()
            return False
        *lines, pending[0] = (pending[0] + chunk).split(b"\n")
        for line in lines:
            run(line.decode("utf-8", "replace").strip())
        return True

    children = []

    GLib.io_add_watch(sys.stdin.fileno(), GLib.PRIORITY_DEFAULT, GLib.IO_IN | GLib.IO_HUP, read_input)
    GLib.idle_add(lambda: say("ready") and False)
    Gtk.main()
    for child in children:
        child.stdin.close()
        child.wait(10)


def join_the_bus():
    # The toolkit left its bridge out at its start; started now, it registers with the bus.
    os.environ.pop("NO_AT_BRIDGE", None)
    bridge = ctypes.CDLL("libatk-bridge-2.0.so.0")
    bridge.atk_bridge_adaptor_init.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
    bridge.atk_bridge_adaptor_init(None, None)
    say("joined")


def make_window(name, titles, preferences=False, content=0):
    window = Gtk.Window(title=name)
    window.set_default_size(480, 320)
    box = Gtk.Box(orientation=Gtk.Orientation.VERTICAL)
    window.add(box)

    bar = Gtk.MenuBar()
    file_item = Gtk.MenuItem(label="File")
    menu = Gtk.Menu()
    mark = Gtk.MenuItem(label="Mark")
    mark.connect("activate", lambda *_: say("marked"))
    menu.append(mark)
    add_item = Gtk.MenuItem(label="Add Tab")
    menu.append(add_item)
    file_item.set_submenu(menu)
    # Named once, silently (a first name tells nothing), so that "name-menu" tells its new name.
    file_item.get_accessible().set_name("File")
    bar.append(file_item)
    if preferences:
        edit_item = Gtk.MenuItem(label="Edit")
        edit_menu = Gtk.Menu()
        settings_item = Gtk.MenuItem(label="Preferences...")
        settings_item.connect("activate", lambda *_: say("preferences"))
        edit_menu.append(settings_item)
        edit_item.set_submenu(edit_menu)
        bar.append(edit_item)
    box.pack_start(bar, False, False, 0)

    notebook = Gtk.Notebook()
    box.pack_start(notebook, True, True, 0)

    def add_page(title):
        if content:
            page = Gtk.Box(orientation=Gtk.Orientation.VERTICAL)
            for line in range(content):
                page.pack_start(Gtk.Label(label="%s line %d" % (title, line + 1)), False, False, 0)
            page.get_accessible().set_role(Atk.Role.DOCUMENT_WEB)
            page.show_all()
        else:
            page = Gtk.Label(label="Page " + title)
        notebook.append_page(page, Gtk.Label(label=title))
        page.show()

    for title in titles:
        add_page(title)
    add_item.connect("activate", lambda *_: add_page("Added"))
    notebook.connect("switch-page", lambda _nb, _page, number: say("page %d" % number))
    window.connect("destroy", Gtk.main_quit)
    window.add_page = add_page

    # The tab's accessible name alone, as a browser names its tab with state the strip does not draw.
    def rename_page(number, title):
        tab = notebook.get_accessible().ref_accessible_child(number)
        if tab is not None:
            tab.set_name(title)
        say("renamed " + title)

    window.rename_page = rename_page

    def name_menu(text):
        file_item.get_accessible().set_name(text)
        say("menu named " + text)

    window.name_menu = name_menu
    dialogs = []

    def open_dialog():
        if dialogs:
            return
        dialog = Gtk.Dialog(title="Print", transient_for=window, modal=True)
        dialog.add_button("Cancel", Gtk.ResponseType.CANCEL)
        dialog.show_all()
        dialogs.append(dialog)
        box.remove(notebook)
        say("dialog up")

    def close_dialog():
        if not dialogs:
            return
        dialogs.pop().destroy()
        box.pack_start(notebook, True, True, 0)
        notebook.show_all()
        say("dialog down")

    def mark_busy():
        accessible = notebook.get_accessible()
        accessible.notify_state_change(Atk.StateType.BUSY, True)
        accessible.notify_state_change(Atk.StateType.BUSY, False)

    window.mark_busy = mark_busy
    window.open_dialog = open_dialog
    window.close_dialog = close_dialog
    window.show_all()
    return window


if __name__ == "__main__":
    main()
