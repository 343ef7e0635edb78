#!/usr/bin/env python3
# An application on the accessibility bus whose tree is given as JSON (argv[1]), so tests control
# what real toolkits vary in: action names, which interfaces an object offers, values, texts and
# extents. A node: {"id", "role", "name", "states": [..], "extents": [x, y, w, h],
# "actions": [[name, description, keybinding], ..], "selection": bool, "text": str,
# "value": [minimum, maximum, current], "document": {attribute: value}, "controls": [ID, ..] (the nodes it
# is the controller for), "children": [..]}. It prints "action ID N" and
# "select ID N" when asked to act, "ready" once embedded in the registry; "quit" on its standard
# input ends it. "control ID TARGET" on its standard input makes node ID the controller of node
# TARGET from then on and tells of it with a name change event on ID ("controlled ID"); "event"
# sends a name change event on the root alone ("event sent").
import json
import sys

from gi.repository import Gio, GLib

ROOT = "/org/a11y/atspi/accessible/root"
BASE = "/org/a11y/atspi/accessible/"

XML = """
<node>
 <interface name="org.a11y.atspi.Accessible">
  <property name="Name" type="s" access="read"/>
  <property name="Description" type="s" access="read"/>
  <property name="Parent" type="(so)" access="read"/>
  <property name="ChildCount" type="i" access="read"/>
  <property name="AccessibleId" type="s" access="read"/>
  <method name="GetChildAtIndex"><arg direction="in" type="i"/><arg direction="out" type="(so)"/></method>
  <method name="GetChildren"><arg direction="out" type="a(so)"/></method>
  <method name="GetIndexInParent"><arg direction="out" type="i"/></method>
  <method name="GetRole"><arg direction="out" type="u"/></method>
  <method name="GetRoleName"><arg direction="out" type="s"/></method>
  <method name="GetState"><arg direction="out" type="au"/></method>
  <method name="GetInterfaces"><arg direction="out" type="as"/></method>
  <method name="GetRelationSet"><arg direction="out" type="a(ua(so))"/></method>
 </interface>
 <interface name="org.a11y.atspi.Component">
  <method name="GetExtents"><arg direction="in" type="u"/><arg direction="out" type="(iiii)"/></method>
  <method name="GetAccessibleAtPoint"><arg direction="in" type="i"/><arg direction="in" type="i"/>
   <arg direction="in" type="u"/><arg direction="out" type="(so)"/></method>
 </interface>
 <interface name="org.a11y.atspi.Action">
  <property name="NActions" type="i" access="read"/>
  <method name="GetActions"><arg direction="out" type="a(sss)"/></method>
  <method name="DoAction"><arg direction="in" type="i"/><arg direction="out" type="b"/></method>
 </interface>
 <interface name="org.a11y.atspi.Selection">
  <method name="SelectChild"><arg direction="in" type="i"/><arg direction="out" type="b"/></method>
 </interface>
 <interface name="org.a11y.atspi.Text">
  <property name="CharacterCount" type="i" access="read"/>
  <method name="GetText"><arg direction="in" type="i"/><arg direction="in" type="i"/><arg direction="out" type="s"/></method>
 </interface>
 <interface name="org.a11y.atspi.Document">
  <method name="GetAttributeValue"><arg direction="in" type="s"/><arg direction="out" type="s"/></method>
 </interface>
 <interface name="org.a11y.atspi.Value">
  <property name="MinimumValue" type="d" access="read"/>
  <property name="MaximumValue" type="d" access="read"/>
  <property name="CurrentValue" type="d" access="read"/>
 </interface>
</node>
"""


def say(text):
    print(text, flush=True)


def main():
    tree = json.loads(sys.argv[1])
    session = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    address = session.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", None,
                                GLib.VariantType.new("(s)"), Gio.DBusCallFlags.NONE, 10000, None).unpack()[0]
    bus = Gio.DBusConnection.new_for_address_sync(
        address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)
    me = bus.get_unique_name()
    info = Gio.DBusNodeInfo.new_for_xml(XML)
    nodes = {}
    registry = ("org.a11y.atspi.Registry", ROOT)

    def walk(node, path, parent, index):
        node["_path"] = path
        node["_parent"] = parent
        node["_index"] = index
        nodes[path] = node
        for i, child in enumerate(node.get("children", [])):
            walk(child, BASE + str(child.get("id", len(nodes))), path, i)

    walk(tree, ROOT, None, -1)

    def ref(path):
        return (me, path) if path else ("", "/org/a11y/atspi/null")

    def interfaces(node):
        names = ["org.a11y.atspi.Accessible", "org.a11y.atspi.Component"]
        if "actions" in node:
            names.append("org.a11y.atspi.Action")
        if node.get("selection"):
            names.append("org.a11y.atspi.Selection")
        if "text" in node:
            names.append("org.a11y.atspi.Text")
        if "value" in node:
            names.append("org.a11y.atspi.Value")
        if "document" in node:
            names.append("org.a11y.atspi.Document")
        return names

    def at_point(node, x, y):
        for child in node.get("children", []):
            ex = child.get("extents")
            if ex and ex[0] <= x < ex[0] + ex[2] and ex[1] <= y < ex[1] + ex[3]:
                return child["_path"]
        return None

    def method(connection, sender, path, interface, name, parameters, invocation):
        node = nodes[path]
        args = parameters.unpack()
        children = node.get("children", [])
        if name == "GetChildren":
            result = GLib.Variant("(a(so))", ([ref(c["_path"]) for c in children],))
        elif name == "GetChildAtIndex":
            i = args[0]
            result = GLib.Variant("((so))", (ref(children[i]["_path"] if 0 <= i < len(children) else None),))
        elif name == "GetIndexInParent":
            result = GLib.Variant("(i)", (node["_index"],))
        elif name == "GetRole":
            result = GLib.Variant("(u)", (node.get("role", 0),))
        elif name == "GetRoleName":
            result = GLib.Variant("(s)", ("role %d" % node.get("role", 0),))
        elif name == "GetState":
            low = high = 0
            for s in node.get("states", []):
                if s < 32:
                    low |= 1 << s
                else:
                    high |= 1 << (s - 32)
            result = GLib.Variant("(au)", ([low, high],))
        elif name == "GetRelationSet":
            targets = [ref(BASE + str(target)) for target in node.get("controls", [])]
            result = GLib.Variant("(a(ua(so)))", ([(1, targets)] if targets else [],))
            say("relations %s" % node.get("id", "root"))
        elif name == "GetInterfaces":
            result = GLib.Variant("(as)", (interfaces(node),))
        elif name == "GetExtents":
            result = GLib.Variant("((iiii))", (tuple(node.get("extents", [0, 0, 0, 0])),))
        elif name == "GetAccessibleAtPoint":
            result = GLib.Variant("((so))", (ref(at_point(node, args[0], args[1])),))
        elif name == "GetActions" and "actions" in node:
            result = GLib.Variant("(a(sss))", ([tuple(a) for a in node["actions"]],))
        elif name == "DoAction" and "actions" in node:
            say("action %s %d" % (node.get("id", "root"), args[0]))
            result = GLib.Variant("(b)", (0 <= args[0] < len(node["actions"]),))
        elif name == "SelectChild" and node.get("selection"):
            say("select %s %d" % (node.get("id", "root"), args[0]))
            result = GLib.Variant("(b)", (0 <= args[0] < len(children),))
        elif name == "GetText" and "text" in node:
            say("text %s %d %d" % (node.get("id", "root"), args[0], args[1]))
            text = node["text"]
            end = len(text) if args[1] < 0 else min(args[1], len(text))
            result = GLib.Variant("(s)", (text[max(args[0], 0):end],))
        elif name == "GetAttributeValue" and "document" in node:
            result = GLib.Variant("(s)", (node["document"].get(args[0], ""),))
        else:
            invocation.return_dbus_error("org.freedesktop.DBus.Error.UnknownMethod", name)
            return
        invocation.return_value(result)

    def prop(connection, sender, path, interface, name):
        node = nodes[path]
        if name == "Name":
            return GLib.Variant("s", node.get("name", ""))
        if name == "Description":
            return GLib.Variant("s", node.get("description", ""))
        if name == "AccessibleId":
            return GLib.Variant("s", str(node.get("id", "")))
        if name == "Parent":
            return GLib.Variant("(so)", ref(node["_parent"]) if node["_parent"] else registry)
        if name == "ChildCount":
            return GLib.Variant("i", len(node.get("children", [])))
        if name == "NActions":
            return GLib.Variant("i", len(node.get("actions", [])))
        if name == "CharacterCount":
            say("count %s" % node.get("id", "root"))
            return GLib.Variant("i", len(node.get("text", "")))
        if name in ("MinimumValue", "MaximumValue", "CurrentValue") and "value" in node:
            minimum, maximum, current = node["value"]
            return GLib.Variant("d", float({"MinimumValue": minimum, "MaximumValue": maximum}.get(name, current)))
        return None

    for path, node in nodes.items():
        for interface in interfaces(node):
            bus.register_object(path, info.lookup_interface(interface), method, prop, None)

    bus.call_sync("org.a11y.atspi.Registry", ROOT, "org.a11y.atspi.Socket", "Embed",
                  GLib.Variant("((so))", ((me, ROOT),)), None, Gio.DBusCallFlags.NONE, 10000, None)
    loop = GLib.MainLoop()

    def on_input(channel, condition):
        line = sys.stdin.readline()
        if not line or line.strip() == "quit":
            loop.quit()
            return False
        words = line.split()
        if len(words) == 3 and words[0] == "control":
            node = nodes.get(BASE + words[1])
            if node is not None:
                node["controls"] = [words[2]]
                name_changed(BASE + words[1], node.get("name", ""))
                say("controlled %s" % words[1])
        elif words == ["event"]:
            name_changed(ROOT, tree.get("name", ""))
            say("event sent")
        return True

    def name_changed(path, name):
        bus.emit_signal(None, path, "org.a11y.atspi.Event.Object", "PropertyChange",
                        GLib.Variant("(siiva{sv})", ("accessible-name", 0, 0, GLib.Variant("s", name), {})))
        bus.flush_sync(None)

    GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.PRIORITY_DEFAULT, GLib.IO_IN | GLib.IO_HUP, on_input)
    say("ready")
    loop.run()


if __name__ == "__main__":
    main()
