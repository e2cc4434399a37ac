#!/usr/bin/env python3
"""Lists the failed tests of a ctest JUnit file (ctest --output-junit), one a line:
NAME, a tab, then "started" when the program's output shows a GoogleTest test had begun
("[ RUN      ]"), else "not-started" (it failed before any test ran, as a Wine start-up
race does).

    failed_tests.py CTEST-JUNIT.xml
"""
import sys
import xml.etree.ElementTree as ET


def main(argv):
    if len(argv) != 1:
        sys.stdout.write(__doc__)
        return 2
    root = ET.parse(argv[0]).getroot()
    for case in root.iter("testcase"):
        if case.get("status") not in ("fail", "failed") and case.find("failure") is None:
            continue
        out = "".join(e.text or "" for e in case.iter("system-out"))
        print("%s\t%s" % (case.get("name"), "started" if "[ RUN      ]" in out else "not-started"))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
