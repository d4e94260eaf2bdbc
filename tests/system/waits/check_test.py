#!/usr/bin/python3
"""The check of the page's waits on a small program (program.cpp, linked without
binaryen's optimiser, which would inline its small functions): the list it writes
names every function on a path to the wait, whether the path goes through a virtual call,
a function pointer or an exception trampoline, and no function that cannot wait; a link
whose list leaves one of them out fails the check, naming it, and so does a program that
is not the one the list was written from, or one linked without the list.

  check_test.py EM++ CHECK_WAITS.py [unittest options]
"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
EMXX, CHECK = sys.argv[1:3]
del sys.argv[1:3]

LINK = ["-O1", "-fexceptions", "-sASYNCIFY=1", "--emit-symbol-map", "-sENVIRONMENT=node"]
ON_PATHS = ["through_virtual(Waiter&, int)", "through_pointer(int (*)(int), int)",
            "through_invoke(int)", "may_throw(int)", "pause_briefly(int)",
            "Sleeper::wait(int)", "main"]


class WaitsCheck(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp(prefix="ktd-waits-")
        cls.addClassCleanup(shutil.rmtree, cls.dir)   # also when a link here fails
        cls.obj = cls.path("program.o")
        cls.run_tool([EMXX, "-O2", "-fexceptions", "-c", os.path.join(HERE, "program.cpp"),
                      "-o", cls.obj])
        cls.graph = cls.link("graph", "-sASYNCIFY_ONLY=main")
        cls.run_tool(cls.check(cls.graph, "--list", "--out", cls.path("list.txt"),
                               "--response", cls.path("list.rsp")))
        with open(cls.path("list.txt"), encoding="utf-8") as f:
            cls.listed = f.read().splitlines()

    @classmethod
    def path(cls, name):
        return os.path.join(cls.dir, name)

    @staticmethod
    def run_tool(command):
        done = subprocess.run(command, capture_output=True, text=True)
        if done.returncode != 0:
            raise AssertionError(f"{command[0]} failed:\n{done.stdout}{done.stderr}")
        return done

    @classmethod
    def link(cls, name, only):
        """The program linked with Asyncify instrumenting only what `only` says."""
        out = cls.path(name + ".js")
        cls.run_tool([EMXX, *LINK, only, cls.obj, "-o", out])
        return out

    @classmethod
    def link_listed(cls, name, response):
        """The program linked as the page is, with Binaryen reading the list from a file."""
        return cls.link(name, f"-sBINARYEN_EXTRA_PASSES=--pass-arg=asyncify-onlylist@@{response}")

    @classmethod
    def check(cls, program, *mode):
        """check_waits.py on the program: --list (then options), or the check's options."""
        if mode[:1] == ("--list",):
            return [sys.executable, CHECK, "--list", program, *mode[1:]]
        return [sys.executable, CHECK, program, *mode]

    def test_lists_every_path_to_the_wait_and_nothing_that_cannot_wait(self):
        for name in ON_PATHS:
            self.assertIn(name, self.listed)
        for name in ["Counter::wait(int)", "count_only(int)", "pick(int)"]:
            self.assertNotIn(name, self.listed)

    def test_the_whole_list_passes(self):
        done = self.run_tool(self.check(self.link_listed("whole", self.path("list.rsp")),
                                        "--graph", self.graph))
        self.assertIn(f"all {len(self.listed)} functions", done.stdout)

    def test_a_program_other_than_its_graph_fails(self):
        # Binaryen's optimiser inlines and merges: not the functions the graph was read from.
        other = self.path("other.js")
        self.run_tool([EMXX, *LINK, "-O2", "-sASYNCIFY_ONLY=main", self.obj, "-o", other])
        done = subprocess.run(self.check(other, "--graph", self.graph), capture_output=True, text=True)
        self.assertEqual(done.returncode, 1, done.stdout + done.stderr)
        self.assertRegex(done.stderr, "not the program of|is not as in")

    def test_a_list_not_applied_fails(self):
        done = subprocess.run(self.check(self.link("everything", "-sASYNCIFY=1"), "--graph", self.graph),
                              capture_output=True, text=True)
        self.assertEqual(done.returncode, 1, done.stdout + done.stderr)
        self.assertIn("the list was not applied", done.stderr)

    def test_a_path_left_out_fails_naming_it(self):
        for left_out in ["through_virtual(Waiter&, int)", "through_pointer(int (*)(int), int)",
                         "through_invoke(int)"]:
            with self.subTest(left_out):
                listing = self.path("short.rsp")
                with open(listing, "w", encoding="utf-8") as f:
                    f.write(",".join(n for n in self.listed if n != left_out))
                done = subprocess.run(self.check(self.link_listed("short", listing), "--graph", self.graph),
                                      capture_output=True, text=True)
                self.assertEqual(done.returncode, 1, done.stdout + done.stderr)
                self.assertIn("\n  " + left_out + "\n", done.stderr + "\n")


class ListEntry(unittest.TestCase):
    """How a function's name is written in the list: an operator's angle brackets become
    "*" and the template's stay, whichever way the demangled name runs them together."""

    @classmethod
    def setUpClass(cls):
        sys.path.insert(0, os.path.dirname(os.path.abspath(CHECK)))
        import check_waits
        cls.waits = check_waits

    def test_operators(self):
        for name, entry in [
                ("bool std::operator<<char, t<char> >(s<char> const&, int)",
                 "bool std::operator*<char, t<char> >(s<char> const&, int)"),
                ("o& operator<<(o&, int)", "o& operator*(o&, int)"),
                ("o& operator<<<char>(o&, char)", "o& operator*<char>(o&, char)"),
                ("bool operator<(a, b)", "bool operator*(a, b)"),
                ("a::operator->() const", "a::operator*() const"),
                ("x operator-(x, x)", "x operator-(x, x)"),
                ("f<int>::operator()(int)", "f<int>::operator()(int)"),
                ("g(int, ...).1", "g(int, *)*")]:
            with self.subTest(name):
                self.assertEqual(self.waits.list_entry(name), entry)

    def test_copies_of_a_listed_name(self):
        """A listed copy's pattern takes in the other copies of its name: they are not the
        sign of a list left unapplied; any other function instrumented is."""
        names = {1: "d.1", 2: "d.2", 3: "d", 4: "e", 5: "asyncify_get_state", 6: "g(int, ...).3"}
        for must, instrumented, beyond in [
                ({1}, {1, 2, 3}, []),
                ({1}, {1, 2, 4}, [4]),
                ({3}, {3, 2}, [2]),
                ({6}, {6, 5}, []),
                ({1, 4}, {1, 4, 6}, [6])]:
            with self.subTest(must=must, instrumented=instrumented):
                self.assertEqual(sorted(self.waits.beyond_the_list(instrumented, must, names.get)), beyond)


if __name__ == "__main__":
    unittest.main()
