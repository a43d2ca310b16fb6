#!/usr/bin/env python3
"""Fails when a library includes a header it does not link.

The allowed includes come from the CMake files themselves: a library's
sources (the files of the folder whose CMakeLists.txt adds the library) may
include headers of their own folder and of the folders of the libraries the
library links, directly or through another library. Anything else - a folder
below that is not linked, a layer above, the program, the tests - fails.
Programs, tests and benchmarks are the top of the graph and are not checked.

Usage: layer-check.py [SOURCE_ROOT]
"""

import os
import re
import sys

SKIP_DIRS = {".git", ".ci", "resources", "scripts", "cmake"}
# Helper libraries of the tests and the benchmark sit at the top with them.
TOP_DIRS = {"tests", "bench"}
KEYWORDS = {"PUBLIC", "PRIVATE", "INTERFACE", "STATIC", "SHARED", "OBJECT", "MODULE"}


def cmake_files(root):
    for folder, dirs, files in os.walk(root):
        dirs[:] = sorted(d for d in dirs if d not in SKIP_DIRS and not d.startswith("build"))
        if "CMakeLists.txt" in files:
            yield os.path.relpath(folder, root).replace(os.sep, "/")


def calls(text, command):
    """The argument lists of every call of `command` in a CMake file."""
    text = re.sub(r"#[^\n]*", "", text)
    for match in re.finditer(r"\b%s\s*\(([^)]*)\)" % re.escape(command), text):
        yield match.group(1).split()


def read_targets(root):
    folder_of = {}  # library -> folder
    links = {}  # target -> linked targets
    for folder in cmake_files(root):
        with open(os.path.join(root, folder, "CMakeLists.txt"), encoding="utf-8") as f:
            text = f.read()
        for args in calls(text, "add_library"):
            if args and folder.split("/")[0] not in TOP_DIRS:
                folder_of[args[0]] = "" if folder == "." else folder
        for args in calls(text, "target_link_libraries"):
            if args:
                links.setdefault(args[0], set()).update(a for a in args[1:] if a not in KEYWORDS)
    return folder_of, links


def reachable(target, links):
    seen, todo = set(), [target]
    while todo:
        t = todo.pop()
        for linked in links.get(t, ()):
            if linked not in seen:
                seen.add(linked)
                todo.append(linked)
    return seen


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    folder_of, links = read_targets(root)
    library_folders = {}
    for library, folder in folder_of.items():
        allowed = library_folders.setdefault(folder, {folder})
        allowed.update(folder_of[t] for t in reachable(library, links) if t in folder_of)
    include = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
    failures = []
    for folder, allowed in sorted(library_folders.items()):
        path = os.path.join(root, folder)
        for name in sorted(os.listdir(path)):
            if not name.endswith((".cpp", ".h")):
                continue
            with open(os.path.join(path, name), encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    m = include.match(line)
                    if not m or "/" not in m.group(1):
                        continue
                    target_folder = m.group(1).rsplit("/", 1)[0]
                    if target_folder not in allowed:
                        failures.append(
                            "%s/%s:%d: includes %s, but its library links nothing in %s/"
                            % (folder, name, number, m.group(1), target_folder)
                        )
    for failure in failures:
        print("layer-check: " + failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
