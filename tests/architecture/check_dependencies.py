#!/usr/bin/env python3
"""Checks the dependency lines of the build against the code.

Every CMakeLists.txt under the product folders (lib/, network-update/,
tools/) that builds a library or a program states what its folder may use:

    # May depend on: nfu_protocol, nfu_network, wxWidgets.

(continued on the next comment lines until the full stop; words in brackets
are remarks; "nothing" and "only" are allowed words). The check fails when
  - such a CMakeLists.txt has no line,
  - a target there links a library of ours or a package not named on it,
  - a source in its folder includes a header of another folder not named on
    it (or of a package not named: wx/ is wxWidgets, nlohmann/ is
    nlohmann_json, CLI/ is CLI11, gtest/ and benchmark/ are the test
    frameworks),
  - a quoted include names no file of the tree (a header CMake makes from
    a template, NAME.h from NAME.h.in, counts as one).
System headers (<vector>, <sys/socket.h>, <windows.h>) are always allowed.
A target that only gathers others (an INTERFACE library) stands for all of
them.

Usage: check_dependencies.py ROOT   (exit status 1 and a line per fault)
"""

import os
import re
import sys

PRODUCT_FOLDERS = ("lib", "network-update", "tools")
PACKAGES = {"wx": "wxWidgets", "nlohmann": "nlohmann_json", "CLI": "CLI11",
            "gtest": "googletest", "gmock": "googletest", "benchmark": "benchmark"}
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".c")
ALLOWED_WORDS = {"nothing", "only"}


class Component:
    """What one CMakeLists.txt builds: its targets, folders and allowances."""

    def __init__(self, cmake_file):
        self.cmake_file = cmake_file
        self.folder = os.path.dirname(cmake_file)
        self.targets = []
        self.folders = []
        self.include_roots = []
        self.links = []
        self.allowed = None  # None: no line
        self.aggregates = {}  # INTERFACE target -> the targets it gathers


def strip_brackets(text):
    while True:
        shorter = re.sub(r"\([^()]*\)", "", text)
        if shorter == text:
            return text
        text = shorter


def read_allowance(lines):
    """The names after "May depend on:", or None when there is no such line."""
    for index, line in enumerate(lines):
        match = re.match(r"\s*#\s*May depend on:(.*)", line)
        if not match:
            continue
        text = match.group(1)
        following = index + 1
        while "." not in strip_brackets(text) and following < len(lines):
            comment = re.match(r"\s*#(.*)", lines[following])
            if not comment:
                break
            text += " " + comment.group(1)
            following += 1
        text = strip_brackets(text).split(".")[0]
        names = set()
        for part in text.split(","):
            words = [w for w in part.split() if w not in ALLOWED_WORDS]
            names.update(words)
        return names
    return None


def expand(value, component, project_root):
    value = value.replace("${CMAKE_CURRENT_SOURCE_DIR}", component.folder)
    value = value.replace("${PROJECT_SOURCE_DIR}", project_root)
    return os.path.normpath(value)


def commands(text):
    """(name, arguments) of every command call in a CMake file."""
    text = re.sub(r"#[^\n]*", "", text)
    for match in re.finditer(r"(\w+)\s*\(([^()]*(?:\([^()]*\)[^()]*)*)\)", text):
        yield match.group(1), match.group(2).split()


def link_name(token):
    """The dependency a link token stands for, or None for what is not checked."""
    if token in ("PUBLIC", "PRIVATE", "INTERFACE"):
        return None
    if token.startswith("${wxWidgets"):
        return "wxWidgets"
    if "::" in token:
        return token.split("::")[0]
    if token.startswith("nfu_"):
        return token
    return None


def read_component(cmake_file, project_root):
    component = Component(cmake_file)
    with open(cmake_file, encoding="utf-8") as f:
        text = f.read()
    component.allowed = read_allowance(text.splitlines())
    for name, args in commands(text):
        if name == "nfu_add_library":
            target, rest = args[0], args[1:]
            component.targets.append(target)
            section = None
            dirs, deps = [], []
            for token in rest:
                if token in ("DIRS", "DEPS", "INCLUDE", "EXCLUDE"):
                    section = token
                elif section == "DIRS":
                    dirs.append(expand(token, component, project_root))
                elif section == "INCLUDE":
                    component.include_roots.append(expand(token, component, project_root))
                elif section == "DEPS":
                    deps.append(token)
            component.folders.extend(dirs)
            component.links.extend(deps)
        elif name in ("add_library", "add_executable") and args:
            component.targets.append(args[0])
            if "INTERFACE" in args[1:2]:
                component.aggregates[args[0]] = []
        elif name == "target_include_directories" and args:
            component.include_roots.extend(
                expand(a, component, project_root) for a in args[1:] if a not in ("PUBLIC", "PRIVATE", "INTERFACE"))
        elif name == "target_link_libraries" and args:
            if args[0] in component.aggregates:
                component.aggregates[args[0]].extend(a for a in args[1:] if a.startswith("nfu_"))
            else:
                component.links.extend(args[1:])
    if not component.folders:
        component.folders = [component.folder]
    return component


def find_components(project_root):
    components = []
    for top in PRODUCT_FOLDERS:
        for folder, subfolders, files in os.walk(os.path.join(project_root, top)):
            subfolders.sort()  # the same order of faults on every file system
            if "CMakeLists.txt" in files:
                components.append(read_component(os.path.join(folder, "CMakeLists.txt"), project_root))
    return components


def owner_of(path, components):
    """The component whose folder holds `path` most closely."""
    best, best_length = None, -1
    for component in components:
        for folder in component.folders:
            if (path + os.sep).startswith(folder + os.sep) or path.startswith(folder + os.sep):
                if len(folder) > best_length:
                    best, best_length = component, len(folder)
    return best


def sources_of(component, components):
    for folder in component.folders:
        for directory, subfolders, files in os.walk(folder):
            subfolders.sort()
            for name in sorted(files):
                path = os.path.join(directory, name)
                if name.endswith(SOURCE_SUFFIXES) and owner_of(path, components) is component:
                    yield path


def includes_of(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        for number, line in enumerate(f, 1):
            match = re.match(r'\s*#\s*include\s*([<"])([^">]+)[">]', line)
            if match:
                yield number, match.group(1) == '"', match.group(2)


def configured_headers(project_root):
    """Headers CMake makes from a template (NAME.h.in) anywhere in the tree."""
    names = set()
    for folder, subfolders, files in os.walk(project_root):
        subfolders[:] = [s for s in subfolders if not s.startswith(".") and s != "build"]
        names.update(f[:-3] for f in files if f.endswith(".h.in"))
    return names


def check(project_root):
    project_root = os.path.abspath(project_root)
    components = find_components(project_root)
    builders = [c for c in components if c.targets]
    aggregates = {}
    for component in builders:
        aggregates.update(component.aggregates)
    target_owner = {t: c for c in builders for t in c.targets}
    roots = sorted({r for c in builders for r in c.include_roots})
    configured = configured_headers(project_root)
    faults = []

    def allowed_names(component):
        names = set(component.allowed) | set(component.targets)
        for name in list(names):
            names.update(aggregates.get(name, []))
        return names

    def where(path, number=None):
        relative = os.path.relpath(path, project_root)
        return relative if number is None else "%s:%d" % (relative, number)

    for component in builders:
        if component.allowed is None:
            faults.append('%s: no "May depend on" line' % where(component.cmake_file))
            continue
        allowed = allowed_names(component)
        for token in component.links:
            name = link_name(token)
            if name and name not in allowed:
                faults.append("%s: links %s, which is not on its line" % (where(component.cmake_file), name))
        for path in sources_of(component, builders):
            for number, quoted, header in includes_of(path):
                if not quoted:
                    package = PACKAGES.get(header.split("/")[0]) if "/" in header else None
                    if package and package not in allowed:
                        faults.append("%s: includes <%s> (%s), which is not on the line of %s"
                                      % (where(path, number), header, package, where(component.cmake_file)))
                    continue
                candidates = [os.path.join(os.path.dirname(path), header)] + [os.path.join(r, header) for r in roots]
                found = next((os.path.normpath(c) for c in candidates if os.path.isfile(c)), None)
                if found is None and header in configured:
                    continue
                if found is None:
                    faults.append('%s: includes "%s", which is no file of the tree' % (where(path, number), header))
                    continue
                owner = owner_of(found, builders)
                if owner is None or owner is component:
                    continue
                if not set(owner.targets) & allowed:
                    faults.append('%s: includes "%s" of %s, which is not on the line of %s'
                                  % (where(path, number), header, "/".join(owner.targets), where(component.cmake_file)))
    # The aggregate's own targets must exist.
    for name, parts in aggregates.items():
        for part in parts:
            if part not in target_owner:
                faults.append("%s gathers %s, which nothing builds" % (name, part))
    return faults


def main(argv):
    if len(argv) != 2:
        print(__doc__.strip().splitlines()[-1])
        return 2
    faults = check(argv[1])
    for fault in faults:
        print(fault)
    if faults:
        print("%d dependenc%s outside the stated lines" % (len(faults), "y" if len(faults) == 1 else "ies"))
        return 1
    print("every include and link keeps to its folder's line")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
