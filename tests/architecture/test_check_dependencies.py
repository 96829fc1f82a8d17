#!/usr/bin/env python3
"""The dependency check on small trees: each kind of fault it must catch, and
silence on a tree that keeps to its lines."""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_dependencies  # noqa: E402

LOW_CMAKE = """# May depend on: nothing.
nfu_add_library(nfu_low DIRS ${CMAKE_CURRENT_SOURCE_DIR} INCLUDE ${PROJECT_SOURCE_DIR}/lib)
"""
HIGH_CMAKE = """# May depend on: nfu_low, wxWidgets (the
# base library only).
nfu_add_library(nfu_high DIRS ${CMAKE_CURRENT_SOURCE_DIR} INCLUDE ${PROJECT_SOURCE_DIR}/lib
  DEPS nfu_low ${wxWidgets_LIBRARIES})
"""


def write_tree(root, files):
    for path, text in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as f:
            f.write(text)


def clean_tree():
    return {
        "lib/Low/CMakeLists.txt": LOW_CMAKE,
        "lib/Low/Low.h": "#pragma once\n#include <vector>\n#include <sys/socket.h>\n",
        "lib/Low/Low.cpp": '#include "Low/Low.h"\n#include "Detail.h"\n',
        "lib/Low/Detail.h": "#pragma once\n",
        "lib/High/CMakeLists.txt": HIGH_CMAKE,
        "lib/High/High.h": '#pragma once\n#include "Low/Low.h"\n#include <wx/string.h>\n',
        "lib/High/High.cpp": '#include "High/High.h"\n#include "Version.h"\n',  # made from cmake/Version.h.in
        "cmake/Version.h.in": "#define VERSION \"@PROJECT_VERSION@\"\n",
    }


class CheckDependenciesTest(unittest.TestCase):
    def faults(self, files):
        with tempfile.TemporaryDirectory() as root:
            write_tree(root, files)
            return check_dependencies.check(root)

    def test_a_tree_that_keeps_to_its_lines_passes(self):
        self.assertEqual(self.faults(clean_tree()), [])

    def test_each_step_across_a_line_is_named(self):
        cases = [
            ("an include against the direction", "lib/Low/Low.h", '#include "High/High.h"\n',
             'lib/Low/Low.h:4: includes "High/High.h" of nfu_high, which is not on the line of lib/Low/CMakeLists.txt'),
            ("a package not on the line", "lib/Low/Low.cpp", "#include <nlohmann/json.hpp>\n",
             "lib/Low/Low.cpp:3: includes <nlohmann/json.hpp> (nlohmann_json), which is not on the line of "
             "lib/Low/CMakeLists.txt"),
            ("an include of no file", "lib/High/High.h", '#include "Low/Gone.h"\n',
             'lib/High/High.h:4: includes "Low/Gone.h", which is no file of the tree'),
        ]
        for what, path, line, expected in cases:
            with self.subTest(what):
                files = clean_tree()
                files[path] += line
                self.assertEqual(self.faults(files), [expected])

    def test_links_outside_the_line_and_a_missing_line_are_faults(self):
        files = clean_tree()
        files["lib/High/CMakeLists.txt"] = HIGH_CMAKE.replace("DEPS nfu_low", "DEPS nfu_low nfu_other CLI11::CLI11")
        files["lib/Other/CMakeLists.txt"] = "nfu_add_library(nfu_other DIRS ${CMAKE_CURRENT_SOURCE_DIR})\n"
        self.assertEqual(self.faults(files), [
            "lib/High/CMakeLists.txt: links nfu_other, which is not on its line",
            "lib/High/CMakeLists.txt: links CLI11, which is not on its line",
            'lib/Other/CMakeLists.txt: no "May depend on" line',
        ])

    def test_a_gathering_target_stands_for_its_parts(self):
        files = clean_tree()
        files["lib/All/CMakeLists.txt"] = ("# May depend on: nfu_low, nfu_high.\n"
                                          "add_library(nfu_all INTERFACE)\n"
                                          "target_link_libraries(nfu_all INTERFACE nfu_low nfu_high)\n")
        files["lib/Top/CMakeLists.txt"] = ("# May depend on: nfu_all.\n"
                                          "nfu_add_library(nfu_top DIRS ${CMAKE_CURRENT_SOURCE_DIR} DEPS nfu_all)\n")
        files["lib/Top/Top.h"] = '#include "High/High.h"\n#include "Low/Low.h"\n'
        self.assertEqual(self.faults(files), [])


if __name__ == "__main__":
    unittest.main()
