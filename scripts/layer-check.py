#!/usr/bin/env python3
"""Holds the tree to its layers, as CMake describes them.

CMake writes orv-layers.json into the build folder at every configure
(cmake/Layers.cmake): every target with its rank, the files it lists, the
targets it links, its include folders and compile options. From that:

- every target has a rank, except a target that lists no C++ file of the
  tree and links no target of the project (a resource bundle);
- a target links targets of its own rank or below, and the links go round no
  circle;
- a file includes, in quotes or angle brackets, only headers of the targets
  that list it and of the targets these link, directly or through another; a
  header of the tree that no target lists belongs to the targets of its
  folder, and one in a folder without targets belongs to none, so no file
  may include it; a file belongs to the targets made nearest to it, and
  another target lists it among its own only where it could include it;
  a header of programs (the tests' shared ones), which nothing links, may be
  included by programs of the same rank or above;
- no target adds an include folder (or a forced include) inside the tree
  other than the source root, so an include names the same file for the
  compiler as for this check.

Files are taken per target, not per folder: two libraries in one folder each
have their own allowed set, and programs (tools, tests, benchmarks) are held
to their links like the libraries.

Usage: layer-check.py [--build DIR | --model FILE] [SOURCE_ROOT]
  without --build or --model the tree is configured into a temporary folder
  (with the test, benchmark, fuzz and sanitizer targets where clang is found)
  --build DIR   configure into DIR and keep it (faster when run again)
  --model FILE  read a description written before, without configuring
Exit status: 0 when the tree keeps its layers, 1 when it does not, 2 when the
description cannot be had.
"""

import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

CXX_SUFFIXES = (".h", ".hh", ".hpp", ".hxx", ".inl", ".ipp", ".c", ".cc", ".cpp", ".cxx")
DIRECTIVE = re.compile(r"^\s*#\s*(include_next|include|import)\b(.*)$")
HEADER_NAME = re.compile(r'^\s*(?:<([^<>]*)>|"([^"]*)")')
GENEX_FILE = r"[^<>:;,$]+\.(?:%s)\b" % "|".join(suffix[1:] for suffix in CXX_SUFFIXES)
# Options that make the compiler look for a header somewhere else, or take
# one in without an include.
PATH_OPTIONS = ("-I", "-iquote", "-isystem", "-idirafter", "-include", "-imacros", "-iprefix", "-iwithprefix")


class Failures:
    def __init__(self):
        self.lines = []

    def add(self, text):
        self.lines.append("layer-check: " + text)


def configure(root, build):
    command = ["cmake", "-S", root, "-B", build, "-DORVINTA_BUILD_TESTS=ON", "-DORVINTA_BUILD_BENCH=ON"]
    if not os.path.exists(os.path.join(build, "CMakeCache.txt")) and shutil.which("clang++"):
        # The fuzz targets and the sanitizer test exist only in clang's
        # sanitizer build; configuring it costs no more than the plain one.
        command += ["-DCMAKE_CXX_COMPILER=clang++", "-DORVINTA_SANITIZE=ON", "-DORVINTA_FUZZ=ON"]
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, check=False)
    if result.returncode != 0:
        sys.stderr.write(result.stdout)
        raise RuntimeError("cmake could not configure %s" % root)
    return os.path.join(build, "orv-layers.json")


def load_model(path, root):
    try:
        with open(path, encoding="utf-8") as f:
            model = json.load(f)
    except (OSError, ValueError) as error:
        raise RuntimeError("cannot read %s: %s" % (path, error)) from error
    if os.path.realpath(model.get("source_dir", "")) != root:
        raise RuntimeError("%s describes %s, not %s" % (path, model["source_dir"], root))
    return model


def inside(path, folder):
    return path == folder or path.startswith(folder + os.sep)


class Tree:
    def __init__(self, root, model):
        self.root = root  # where the files are read
        # The paths in the description are CMake's, which may reach the
        # same folders through other names than the file system's.
        self.cmake_root = os.path.normpath(model["source_dir"])
        self.cmake_binary = os.path.normpath(model["binary_dir"])
        self.binary = os.path.realpath(model["binary_dir"])
        self.targets = {t["name"]: t for t in model["targets"]}
        self.ranked_but_unknown = model.get("ranked_but_unknown", [])
        self.rank = {name: t["rank"] for name, t in self.targets.items()}
        self.listed = {}  # relative path -> names of the targets that list it
        for name, t in self.targets.items():
            for source in t["sources"]:
                # A generator expression is read for the file names in it.
                found = re.findall(GENEX_FILE, source) if "$<" in source else [source]
                for path in (self.relative(f, t["dir"]) for f in found):
                    if path is not None:
                        self.listed.setdefault(path, set()).add(name)
        # A file belongs to the targets made nearest to it, among those that
        # list it: a target that lists a file of another folder's target
        # borrows it, and may do so only where it could include it.
        self.owners = {}
        for path, names in self.listed.items():
            depth = {n: self.home_depth(n, path) for n in names}
            nearest = max(depth.values())
            self.owners[path] = {n for n in names if depth[n] == nearest}
        self.links = {name: self.read_links(t) for name, t in self.targets.items()}
        # The targets that own a C++ file in a folder own the files of that
        # folder that no target lists.
        self.folder_targets = {}
        for path, names in self.owners.items():
            if path.endswith(CXX_SUFFIXES):
                self.folder_targets.setdefault(os.path.dirname(path), set()).update(names)

    def home_depth(self, name, path):
        """How deep the folder of a target's CMake file is, where it holds
        the file; -1 where the file lies outside it."""
        folder = self.relative(self.targets[name]["dir"])
        if folder is None:
            return -1
        if folder == ".":
            return 0
        return folder.count(os.sep) + 1 if inside(path, folder) else -1

    def relative(self, path, base=None):
        """A path of the description relative to the root, or None when it
        lies outside the tree or in the build folder."""
        path = os.path.normpath(os.path.join(base or self.cmake_root, path))
        if not inside(path, self.cmake_root) or inside(path, self.cmake_binary):
            return None
        return os.path.relpath(path, self.cmake_root)

    def read_links(self, target):
        links = set()
        for item in target["links"]:
            if item in self.targets:
                links.add(item)
            else:
                # A generator expression: every target it names may be linked.
                for name in re.findall(r"[A-Za-z0-9_.+:-]+", item):
                    if name in self.targets:
                        links.add(name)
        links.discard(target["name"])
        return links

    def owners_of(self, path):
        return self.owners.get(path) or self.folder_targets.get(os.path.dirname(path), set())

    def linkable(self, name):
        return self.targets[name]["type"] not in ("EXECUTABLE", "MODULE_LIBRARY")

    def lists_cxx(self, name):
        return any(name in names and path.endswith(CXX_SUFFIXES) for path, names in self.listed.items())

    def reach(self, name):
        seen, todo = {name}, [name]
        while todo:
            for linked in self.links[todo.pop()]:
                if linked not in seen:
                    seen.add(linked)
                    todo.append(linked)
        return seen

    def describe(self, name):
        rank = self.rank.get(name)
        return "%s (rank %s)" % (name, "none" if rank is None else rank)


def check_ranks(tree, failures):
    for name in tree.ranked_but_unknown:
        failures.add("cmake/Layers.cmake gives %s a rank, but there is no such target" % name)
    for name in sorted(tree.targets):
        if tree.rank[name] is None and (tree.lists_cxx(name) or tree.links[name]):
            failures.add(
                "%s (%s) has no rank: give it one in cmake/Layers.cmake"
                % (name, os.path.relpath(tree.targets[name]["dir"], tree.root))
            )
    for name in sorted(tree.targets):
        if tree.rank[name] is None:
            continue
        for linked in sorted(tree.links[name]):
            if tree.rank[linked] is not None and tree.rank[linked] > tree.rank[name]:
                failures.add(
                    "%s links %s: a link goes to the same rank or below"
                    % (tree.describe(name), tree.describe(linked))
                )


def check_circles(tree, failures):
    # Tarjan's strongly connected components, without recursion.
    index, low, on_stack, stack, counter = {}, {}, set(), [], [0]
    circles = []
    for start in sorted(tree.targets):
        if start in index:
            continue
        work = [(start, iter(sorted(tree.links[start])))]
        index[start] = low[start] = counter[0]
        counter[0] += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            node, children = work[-1]
            child = next(children, None)
            if child is not None:
                if child not in index:
                    index[child] = low[child] = counter[0]
                    counter[0] += 1
                    stack.append(child)
                    on_stack.add(child)
                    work.append((child, iter(sorted(tree.links[child]))))
                elif child in on_stack:
                    low[node] = min(low[node], index[child])
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[node])
            if low[node] == index[node]:
                component = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    component.append(member)
                    if member == node:
                        break
                if len(component) > 1:
                    circles.append(sorted(component))
    for circle in circles:
        failures.add("%s link one another round a circle" % ", ".join(circle))


def path_arguments(flags):
    """The paths that compile options hand to the preprocessor."""
    flags = list(flags)
    for i, flag in enumerate(flags):
        for option in PATH_OPTIONS:
            if flag == option and i + 1 < len(flags):
                yield option, flags[i + 1]
            elif flag.startswith(option) and len(flag) > len(option) and not flag.startswith("-include-"):
                yield option, flag[len(option) :]


def check_include_folders(tree, failures):
    for name in sorted(tree.targets):
        t = tree.targets[name]
        found = [("include folder", d) for d in t["include_dirs"]] + list(path_arguments(t["flags"]))
        for what, value in found:
            # A generator expression is read for the paths in it.
            paths = re.findall(r"(/[^;<>$,:]*)", value) if "$<" in value else [value]
            for path in paths:
                path = tree.relative(path, t["dir"])
                if path is None:
                    continue
                if path == "." and what in ("include folder", "-I", "-iquote", "-isystem", "-idirafter"):
                    continue
                failures.add(
                    "%s adds %s %s: the source root is the one include root" % (tree.describe(name), what, path)
                )


def includes(path):
    """(line number, bracket or quote, header name) of each include; the
    name is None where the line names its header through a macro."""
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            text = f.read()
    except OSError:
        return
    lines = text.split("\n")
    number = 0
    while number < len(lines):
        first = number + 1
        line = lines[number]
        # A backslash at the end of a line joins the next to it.
        while line.endswith("\\") and number + 1 < len(lines):
            number += 1
            line = line[:-1] + lines[number]
        number += 1
        m = DIRECTIVE.match(line)
        if not m:
            continue
        rest = re.sub(r"/\*.*?\*/", " ", m.group(2))
        name = HEADER_NAME.match(rest)
        if name:
            yield first, "<" if name.group(1) is not None else '"', name.group(1) or name.group(2)
        elif not rest.strip().startswith("//"):
            yield first, None, None


def resolve(tree, includer, bracket, name):
    """The file of the tree an include names, relative to the root, or None
    for a header from outside it."""
    folders = [os.path.dirname(os.path.join(tree.root, includer))] if bracket == '"' else []
    for folder in folders + [tree.root]:
        path = os.path.normpath(os.path.join(folder, name))
        if inside(path, tree.root) and not inside(path, tree.binary) and os.path.isfile(path):
            return os.path.relpath(path, tree.root)
    return None


def may_use(tree, name, reach, owners):
    """Whether a target may include (or list) a file of these owners: a
    library's where it is or links the library, a file of programs only
    (which nothing links: the tests' and tools' shared headers) where it
    stands no lower than one of those programs."""
    libraries = {o for o in owners if tree.linkable(o)}
    if libraries:
        return bool(libraries & reach)
    rank = tree.rank[name]
    return any(tree.rank[o] is not None and tree.rank[o] <= rank for o in owners)


def check_includes(tree, failures):
    """Follows every include from each target's files through the headers
    they reach, and holds each header to the target (may_use): a header
    reached through a library the target links includes only what that
    library may, so all of the tree a target compiles is checked for it."""
    parsed = {}
    found = {}  # (file, line, header) -> the targets it is wrong for
    for name in sorted(tree.targets):
        rank = tree.rank[name]
        if rank is None:
            continue  # failed already if it lists C++ files
        reach = tree.reach(name)
        todo = [p for p, names in tree.listed.items() if name in names and p.endswith(CXX_SUFFIXES)]
        seen = set(todo)
        for path in todo:
            if name not in tree.owners[path] and not may_use(tree, name, reach, tree.owners[path]):
                found.setdefault((path, 0, path), set()).add(name)
        while todo:
            path = todo.pop()
            if path not in parsed:
                parsed[path] = [
                    (number, bracket, header_name, bracket and resolve(tree, path, bracket, header_name))
                    for number, bracket, header_name in includes(os.path.join(tree.root, path))
                ]
            for number, bracket, header_name, header in parsed[path]:
                if bracket is None:
                    found.setdefault((path, number, None), set()).add(name)
                    continue
                if header is None:
                    continue
                if not may_use(tree, name, reach, tree.owners_of(header)):
                    # What the wrong header includes in turn follows from
                    # this one and is not told again.
                    found.setdefault((path, number, header), set()).add(name)
                elif header not in seen:
                    seen.add(header)
                    todo.append(header)
    for (path, number, header), names in sorted(found.items(), key=lambda item: (item[0][0], item[0][1])):
        where = "%s:%d" % (path, number)
        who = ", ".join(tree.describe(n) for n in sorted(names))
        if number == 0:
            owners = ", ".join(tree.describe(o) for o in sorted(tree.owners[path]))
            failures.add("%s lists %s of %s among its files, which it could not include" % (who, path, owners))
        elif header is None:
            failures.add("%s: names its header through a macro, which the check cannot follow (in %s)" % (where, who))
        elif not tree.owners_of(header):
            failures.add("%s: includes %s, which no target lists (nor any of its folder)" % (where, header))
        else:
            owners = tree.owners_of(header)
            named = ", ".join(tree.describe(o) for o in sorted(owners))
            if any(tree.linkable(o) for o in owners):
                failures.add("%s: includes %s of %s, which %s neither is nor links" % (where, header, named, who))
            else:
                failures.add("%s: includes %s of the programs %s, above %s" % (where, header, named, who))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("root", nargs="?", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    group = parser.add_mutually_exclusive_group()
    group.add_argument("--build", help="configure into this folder and keep it")
    group.add_argument("--model", help="read this orv-layers.json without configuring")
    args = parser.parse_args()
    root = os.path.realpath(args.root)
    scratch = None
    try:
        if args.model:
            model_file = args.model
        elif args.build:
            model_file = configure(root, os.path.abspath(args.build))
        else:
            scratch = tempfile.mkdtemp(prefix="layer-check-")
            model_file = configure(root, scratch)
        tree = Tree(root, load_model(model_file, root))
    except (RuntimeError, OSError, KeyError) as error:
        print("layer-check: %s" % error, file=sys.stderr)
        return 2
    finally:
        if scratch:
            shutil.rmtree(scratch, ignore_errors=True)
    failures = Failures()
    check_ranks(tree, failures)
    check_circles(tree, failures)
    check_include_folders(tree, failures)
    check_includes(tree, failures)
    for line in failures.lines:
        print(line, file=sys.stderr)
    return 1 if failures.lines else 0


if __name__ == "__main__":
    sys.exit(main())
