#!/usr/bin/python3
# Prints the accessibility tree of the running quorvane as a screen reader sees it through
# AT-SPI: one line per object, "ROLE<TAB>NAME", indented by depth. Run on the program's display
# with its session bus (DBUS_SESSION_BUS_ADDRESS).
import sys

import gi

gi.require_version('Atspi', '2.0')
from gi.repository import Atspi  # noqa: E402


def walk(node, depth, out):
    if node is None or depth > 40:
        return
    try:
        role, name, count = node.get_role_name(), node.get_name() or '', node.get_child_count()
    except gi.repository.GLib.Error:
        return  # the object went away meanwhile
    out.append('%s%s\t%s' % ('  ' * depth, role, name))
    for i in range(count):
        walk(node.get_child_at_index(i), depth + 1, out)


def main():
    desktop = Atspi.get_desktop(0)
    out = []
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is not None and (app.get_name() or '') == 'quorvane':
            walk(app, 0, out)
    print('\n'.join(out))
    return 0 if out else 1


if __name__ == '__main__':
    sys.exit(main())
