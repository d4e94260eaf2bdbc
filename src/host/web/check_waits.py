#!/usr/bin/python3
"""Checks that every function that can be on the stack while the page's program waits is
instrumented by Asyncify.

The page is linked with ASYNCIFY_ONLY: Asyncify instruments the functions of its list
and no others; this script writes the list from a first link of the program that
instruments everything, and checks the second. Each function that can be on the stack while the program
waits in an import that suspends (the EM_ASYNC_JS waits, emscripten_sleep, ...) must be in
it, whether it reaches the wait directly or through an indirect call (a virtual call, a
function pointer, a call wrapped in an exception trampoline invoke_*). A missing name breaks
that wait at run time; this finds it at build time from the linked module:

  - the call graph of the final WebAssembly: direct calls; invoke_* calls whose target is
    a constant table index, as the direct calls they are; other indirect calls (through
    call_indirect or an invoke_* with a computed target) to every function of the same
    type that may be where the call loads its target from: one whose table index the code
    takes, or one that the data holds in that variable, or at that offset from an address
    that the program uses (a vtable's slot, a structure's member);
  - the functions that can reach a suspending import over it;
  - which of them Asyncify instrumented (they read its state global).

An import counts as one that suspends unless its JavaScript plainly returns at once.

The list is best written from a link in which Asyncify instruments (next to) nothing: where
it instruments a function, its locals no longer show where an indirect call's target comes
from, and its constants may look like more functions' addresses. The program linked with
the list is then checked against that graph.

It cannot see where a function pointer was put into an array of structures that the data
initialises, nor an import's address taken as a function pointer (neither is on a path to
a wait); everything else errs on the side of instrumenting too much.

  check_waits.py PROGRAM.js [SYMBOLS] [--graph GRAPH.js]
                                         fails, naming the functions missing; with the
                                         program that the list was written from, of its
                                         call graph (every function that PROGRAM does not
                                         instrument must be as there)
  check_waits.py --list PROGRAM.js [SYMBOLS] [--out FILE] [--response FILE]
                                         writes the list: all that must be instrumented,
                                         one a line, and as a response file for Binaryen's
                                         asyncify-onlylist (each FILE only when it changes)

PROGRAM.js is Emscripten's output (the WebAssembly inside it or beside it), SYMBOLS its
--emit-symbol-map (PROGRAM.js.symbols).
"""

import base64
import collections
import os
import re
import sys

# Emscripten's own imports that suspend (its DEFAULT_ASYNCIFY_IMPORTS), as their JS names.
SUSPENDING = {"_emscripten_sleep", "_emscripten_wget", "_emscripten_wget_data",
              "_emscripten_idb_load", "_emscripten_idb_store", "_emscripten_idb_delete",
              "_emscripten_idb_exists", "_emscripten_idb_load_blob",
              "_emscripten_idb_store_blob", "_SDL_Delay", "_emscripten_scan_registers",
              "_emscripten_lazy_load_code", "_emscripten_fiber_swap", "_fd_sync",
              "__emval_await", "__dlopen_js"}
ASYNC_JS_PREFIX = "__asyncjs__"   # every EM_ASYNC_JS function


class Reader:
    def __init__(self, data, pos=0, end=None):
        self.data, self.pos, self.end = data, pos, len(data) if end is None else end

    def byte(self):
        b = self.data[self.pos]
        self.pos += 1
        return b

    def u32(self):
        result = shift = 0
        while True:
            b = self.byte()
            result |= (b & 0x7F) << shift
            shift += 7
            if b < 0x80:
                return result

    def sleb(self):
        result = shift = 0
        while True:
            b = self.byte()
            result |= (b & 0x7F) << shift
            shift += 7
            if b < 0x80:
                if b & 0x40:
                    result -= 1 << shift
                return result

    def bytes(self, n):
        out = self.data[self.pos:self.pos + n]
        self.pos += n
        return out

    def name(self):
        return self.bytes(self.u32()).decode("utf-8", "replace")

    def const_expr(self):
        """An init expression; its i32.const value, if it is one."""
        value = None
        while True:
            op = self.byte()
            if op == 0x0B:
                return value
            if op == 0x41:
                value = self.sleb()
            elif op == 0x23:
                self.u32()
            else:
                raise ValueError(f"unexpected init opcode {op:#x}")


class Module:
    def __init__(self, data):
        if data[:4] != b"\0asm":
            raise ValueError("not a WebAssembly module")
        self.types, self.imports, self.funcs, self.bodies = [], [], [], []
        self.exports, self.table, self.data = {}, {}, []
        r = Reader(data, 8)
        while r.pos < len(data):
            sid, size = r.byte(), r.u32()
            end = r.pos + size
            s = Reader(data, r.pos, end)
            if sid == 1:
                for _ in range(s.u32()):
                    s.byte()   # 0x60
                    params = s.bytes(s.u32())
                    results = s.bytes(s.u32())
                    self.types.append((len(params), len(results), bytes(params) + b":" + bytes(results)))
            elif sid == 2:
                for _ in range(s.u32()):
                    module, field, kind = s.name(), s.name(), s.byte()
                    if kind == 0:
                        self.imports.append((module, field, s.u32()))
                    elif kind == 1:
                        s.byte(); self._limits(s)
                    elif kind == 2:
                        self._limits(s)
                    elif kind == 3:
                        s.bytes(2)
            elif sid == 3:
                self.funcs = [s.u32() for _ in range(s.u32())]
            elif sid == 7:
                for _ in range(s.u32()):
                    field, kind, index = s.name(), s.byte(), s.u32()
                    if kind == 0:
                        self.exports[field] = index
            elif sid == 9:
                for _ in range(s.u32()):
                    flags = s.u32()
                    if flags != 0:
                        raise ValueError(f"element segment kind {flags} not read")
                    offset = s.const_expr()
                    for i in range(s.u32()):
                        self.table[offset + i] = s.u32()
            elif sid == 10:
                for _ in range(s.u32()):
                    n = s.u32()
                    self.bodies.append((s.pos, s.pos + n))
                    s.pos += n
            elif sid == 11:
                for _ in range(s.u32()):
                    flags = s.u32()
                    offset = s.const_expr() if flags in (0, 2) else None
                    if flags == 2:
                        s.u32()
                    n = s.u32()
                    self.data.append((offset, data[s.pos:s.pos + n]))
                    s.pos += n
            r.pos = end
        self.raw = data

    @staticmethod
    def _limits(s):
        if s.byte() & 1:
            s.u32()
        s.u32()

    def type_of(self, func):
        n = len(self.imports)
        return self.imports[func][2] if func < n else self.funcs[func - n]


# Stack effects (pops, pushes) of the opcodes without immediates that matter here.
def _effects():
    e = {0x01: (0, 0), 0x1A: (1, 0), 0x45: (1, 1), 0x50: (1, 1), 0xD1: (1, 1)}
    for op in list(range(0x46, 0x50)) + list(range(0x51, 0x5B)) + list(range(0x5B, 0x67)):
        e[op] = (2, 1)                      # comparisons
    for lo, hi, pops in ((0x67, 0x69, 1), (0x6A, 0x78, 2), (0x79, 0x7B, 1), (0x7C, 0x8A, 2),
                         (0x8B, 0x91, 1), (0x92, 0x98, 2), (0x99, 0x9F, 1), (0xA0, 0xA6, 2),
                         (0xA7, 0xC4, 1)):
        for op in range(lo, hi + 1):
            e[op] = (pops, 1)
    return e


EFFECTS = _effects()


def scan(m, func, state_global, invoke_of, trusted=frozenset()):
    """The calls of one function: (direct callees, constant invoke_* targets, types of its
    other indirect calls, table indices it takes as constants, whether it reads the state
    global, how often each local is set). invoke_of maps an invoke_* import to the type
    index of the call it makes; only the locals in `trusted` (set once) keep a value."""
    start, end = m.bodies[func - len(m.imports)]
    r = Reader(m.raw, start, end)
    for _ in range(r.u32()):
        r.u32(); r.byte()
    direct, targets, indirect = set(), set(), set()
    taken = set()   # constants used as a value may be: a function's table index

    def keep(*values):
        taken.update(v for v in values if isinstance(v, int))
    reads_state = False
    stack, frames = [], [[0, 0, False]]   # frames: [base height, results, unreachable]
    loaded = {}   # locals that hold a constant or a loaded pointer
    sets = collections.Counter()

    def pop(n):
        base = frames[-1][0]
        out = []
        for _ in range(n):
            out.append(stack.pop() if len(stack) > base else None)
        return out[::-1]

    def push(n, v=None):
        stack.extend([v] * n)

    def block_results():
        bt = r.sleb()
        if bt == -64:          # 0x40: empty
            return 0, 0
        if bt < 0:
            return 0, 1
        p, res, _ = m.types[bt]
        return p, res

    def slot(v):
        """Where a computed call's target comes from: ("at", A) for the variable at the
        address A, ("slot", K) for the field at offset K of what a pointer points to (a
        vtable's slot, a structure's member)."""
        if isinstance(v, tuple) and v[0] == "load":
            return ("at", v[1] + v[2]) if isinstance(v[2], int) else ("slot", v[1])
        return None

    def unreachable():
        del stack[frames[-1][0]:]
        frames[-1][2] = True

    while r.pos < end:
        op = r.byte()
        if op in EFFECTS:
            pops, pushes = EFFECTS[op]
            pop(pops)
            push(pushes)
        elif op in (0x02, 0x03):
            p, res = block_results()
            args = pop(p)
            frames.append([len(stack), res, False])
            stack.extend(args)
        elif op == 0x04:
            p, res = block_results()
            pop(1)
            args = pop(p)
            frames.append([len(stack), res, False, args])
            stack.extend(args)
        elif op == 0x05:
            f = frames[-1]
            keep(*stack[f[0]:])   # what the first arm leaves
            del stack[f[0]:]
            f[2] = False
            stack.extend(f[3] if len(f) > 3 else [])
        elif op == 0x0B:
            f = frames.pop()
            keep(*stack[f[0]:])
            del stack[f[0]:]
            if frames:
                push(f[1])
        elif op == 0x00:
            unreachable()
        elif op == 0x0F:
            keep(*stack)
            unreachable()
        elif op == 0x0C:
            r.u32()
            keep(*stack[frames[-1][0]:])   # what the branch carries out
            unreachable()
        elif op == 0x0D:
            r.u32()
            pop(1)
            keep(*stack[frames[-1][0]:])
        elif op == 0x0E:
            for _ in range(r.u32() + 1):
                r.u32()
            pop(1)
            keep(*stack[frames[-1][0]:])
            unreachable()
        elif op == 0x10:
            callee = r.u32()
            p, res, _ = m.types[m.type_of(callee)]
            args = pop(p)
            if callee in invoke_of:
                first = args[0] if args else None
                if isinstance(first, int):
                    targets.add((callee, first))
                else:
                    indirect.add((invoke_of[callee], slot(first)))
                keep(*args[1:])
            else:
                direct.add(callee)
                keep(*args)
            push(res)
        elif op == 0x11:
            t = r.u32()
            r.u32()
            p, res, _ = m.types[t]
            args = pop(p + 1)
            indirect.add((t, slot(args[-1])))
            keep(*args[:-1])
            push(res)
        elif op in (0x1B, 0x1C):
            if op == 0x1C:
                r.bytes(r.u32())
            keep(*pop(3)[:2])
            push(1)
        elif op == 0x20:
            push(1, loaded.get(r.u32()))
        elif op == 0x23:
            if r.u32() == state_global:
                reads_state = True
            push(1)
        elif op in (0x21, 0x22):
            idx = r.u32()
            v = pop(1)[0]
            sets[idx] += 1
            # A local set once keeps a constant (it is used later) or a loaded pointer.
            if idx in trusted:
                loaded[idx] = v if isinstance(v, int) else ("local",) if isinstance(v, tuple) else None
            else:
                keep(v)
            if op == 0x22:
                push(1, v)
        elif op == 0x24:
            r.u32()
            keep(*pop(1))
        elif op == 0x25:
            r.u32(); pop(1); push(1)
        elif op == 0x26:
            r.u32(); pop(2)
        elif 0x28 <= op <= 0x35:
            r.u32()
            offset = r.u32()
            address = pop(1)[0]
            # A load through a loaded pointer: a vtable's slot, when it is called.
            push(1, ("load", offset, address) if op == 0x28 else None)
        elif 0x36 <= op <= 0x3E:
            r.u32(); r.u32()
            keep(pop(2)[1])
        elif op == 0x3F:
            r.byte(); push(1)
        elif op == 0x40:
            r.byte(); pop(1); push(1)
        elif op == 0x41:
            push(1, r.sleb())
        elif op == 0x42:
            r.sleb(); push(1)
        elif op == 0x43:
            r.bytes(4); push(1)
        elif op == 0x44:
            r.bytes(8); push(1)
        elif op == 0xD0:
            r.byte(); push(1)
        elif op == 0xD2:
            taken.add(("func", r.u32())); push(1)
        elif op == 0xFC:
            sub = r.u32()
            if sub <= 7:
                pop(1); push(1)
            elif sub == 8:
                r.u32(); r.byte(); pop(3)
            elif sub == 9:
                r.u32()
            elif sub == 10:
                r.byte(); r.byte(); pop(3)
            elif sub == 11:
                r.byte(); pop(3)
            else:
                raise ValueError(f"function {func}: opcode 0xfc {sub} not read")
        else:
            raise ValueError(f"function {func}: opcode {op:#x} not read")
    return direct, targets, indirect, taken, reads_state, sets


def unescape(name):
    return re.sub(r"\\([0-9a-f]{2})", lambda g: chr(int(g.group(1), 16)), name)


def embedded_files(m, js):
    """(start, end) of the contents of the files that --embed-file put into the data."""
    at = re.search(r'Module\["___emscripten_embedded_file_data"\]\s*=\s*(\d+)', js)
    if not at:
        return []
    size = max((o + len(b) for o, b in m.data if o is not None), default=0)
    mem = bytearray(size + 4)
    for offset, blob in m.data:
        if offset is not None:
            mem[offset:offset + len(blob)] = blob

    def word(a):
        return int.from_bytes(mem[a:a + 4], "little") if 0 <= a < size else 0
    out, p = [], int(at.group(1))
    while word(p):
        size, content = word(p + 4), word(p + 8)
        out.append((content, content + size))
        p += 12
    return out


def returns_at_once(js, fn):
    """Whether the import's JavaScript function `fn` only returns (a constant or nothing),
    so that it cannot suspend whatever list it is on."""
    at = js.find("function " + fn + "(")
    if at < 0:
        return False
    at = js.find("{", at)
    body = js[at + 1:js.find("}", at)]
    return "{" not in body and re.fullmatch(r"\s*(return\s*[-\w.]*\s*;?)?\s*", body) is not None


def module_bytes(js_path, js):
    """The program's WebAssembly: inside its script (a single-file build) or beside it."""
    url = re.search(r'data:application/octet-stream;base64,([A-Za-z0-9+/=]+)', js)
    if url:
        return base64.b64decode(url.group(1))
    return open(re.sub(r"\.js$", "", js_path) + ".wasm", "rb").read()


def analyse(js_path, symbols_path):
    js = open(js_path, encoding="utf-8").read()
    m = Module(module_bytes(js_path, js))
    names = {}
    for line in open(symbols_path, encoding="utf-8"):
        index, _, name = line.rstrip("\n").partition(":")
        names[int(index)] = unescape(name)
    lib = re.search(r"var asmLibraryArg\s*=\s*\{([^}]*)\}", js)
    if not lib:
        raise ValueError(f"{js_path}: no import object")
    js_of = dict(re.findall(r'"?([\w$]+)"?\s*:\s*([\w$]+)', lib.group(1)))

    by_name = {v: k for k, v in names.items()}
    start = by_name.get("asyncify_start_unwind")
    if start is None:
        raise ValueError("the module has no Asyncify")
    # asyncify_start_unwind begins by setting the state global.
    r = Reader(m.raw, *m.bodies[start - len(m.imports)])
    for _ in range(r.u32()):
        r.u32(); r.byte()
    state_global = None
    while state_global is None and r.pos < len(m.raw):
        op = r.byte()
        if op == 0x41:
            r.sleb()
        elif op == 0x24:
            state_global = r.u32()
        else:
            raise ValueError("asyncify_start_unwind is not as expected")

    suspending, invoke_of, dyncall_of = set(), {}, {}
    type_index = {sig: i for i, (_, _, sig) in reversed(list(enumerate(m.types)))}
    for i, (_, field, t) in enumerate(m.imports):
        fn = js_of.get(field, "")
        if (fn.startswith(ASYNC_JS_PREFIX) or fn in SUSPENDING) and not returns_at_once(js, fn):
            suspending.add(i)
        if fn.startswith("invoke_"):
            # invoke_SIG(index, args...) calls a function of type SIG.
            p, res, sig = m.types[t]
            params, results = sig.split(b":")
            invoke_of[i] = type_index.get(params[1:] + b":" + results)
            sig = fn[len("invoke_"):]
            dyncall_of[i] = by_name.get("dynCall_" + sig, by_name.get("legalstub$dynCall_" + sig))
            if invoke_of[i] is None:
                invoke_of[i] = -1 - i    # no function of that type in the module

    calls, in_code, in_data, through = {}, set(), {}, {}
    instrumented, addresses = set(), set()
    for f in range(len(m.imports), len(m.imports) + len(m.funcs)):
        *_, sets = scan(m, f, state_global, invoke_of)
        once = frozenset(i for i, n in sets.items() if n == 1)
        direct, targets, indirect, consts, reads, _ = scan(m, f, state_global, invoke_of, once)
        calls[f] = (direct, {m.table[k] for _, k in targets if k in m.table}, indirect)
        for via, k in targets:
            if k in m.table:
                through.setdefault(via, set()).add(m.table[k])
        for c in consts:
            if isinstance(c, tuple):
                in_code.add(c[1])
            else:
                addresses.add(c)
                # An import (JavaScript) is in the table only for the invoke_* calls.
                if c in m.table and m.table[c] >= len(m.imports):
                    in_code.add(m.table[c])
        if reads:
            instrumented.add(f)
    # Table indices in the data: the vtables and tables of function pointers. The files
    # embedded in the data are only bytes.
    files = embedded_files(m, js)
    for offset, blob in m.data:
        base = offset or 0
        for off in range((-base) % 4, len(blob) - 3, 4):
            at = base + off
            if any(lo <= at < hi for lo, hi in files):
                continue
            v = int.from_bytes(blob[off:off + 4], "little")
            addresses.add(v)
            if v in m.table and m.table[v] >= len(m.imports):
                in_data.setdefault(m.table[v], []).append(at)

    # invoke_SIG(index, ...) is JavaScript that calls the table through the export
    # dynCall_SIG: that is on the stack too, and reaches every target of its invokes.
    for i, dyn in dyncall_of.items():
        if dyn in calls:
            calls[dyn][1].update(through.get(i, set()))

    def targets_of(t, k):
        """The functions that a computed call of type t may reach; k: where it loads its
        target from (None: not known). A function whose index is taken in the code may be
        called from anywhere; one found only in the data, only through a slot that an
        address point (a constant of the code or the data) puts on it, or from the
        variable that holds it."""
        out = set()
        for f in in_code | set(in_data):
            if m.type_of(f) != t:
                continue
            if (f in in_code or k is None or
                    k[0] == "slot" and any(p - k[1] in addresses for p in in_data[f]) or
                    k[0] == "at" and k[1] in in_data[f]):
                out.add(f)
        return out

    reach = {}
    for direct, targets, indirect in calls.values():
        for t, k in indirect:
            if (t, k) not in reach:
                reach[(t, k)] = targets_of(t, k)

    may_suspend, why = set(suspending), {}
    changed = True
    while changed:
        changed = False
        for f, (direct, targets, indirect) in calls.items():
            if f in may_suspend:
                continue
            via = (direct & may_suspend or targets & may_suspend or
                   set().union(*(reach[i] & may_suspend for i in indirect)))
            if via:
                may_suspend.add(f)
                why[f] = min(via)
                changed = True
    analyse.why = why
    return m, names, may_suspend - suspending, instrumented, suspending


def list_entry(name):
    """The name as a pattern of the list. Emscripten reads a "." there as a blank, so "*"
    stands for the dots: at the end for a copy's suffix (".1"), in place of a "..." of
    variadic arguments; and for the angle brackets of an operator's name, which binaryen
    would count as brackets of a template. (Binaryen's matching fails on a name that ends
    where a "*" stands with more pattern after it, so a "*" never follows a whole name.)"""
    name = re.sub(r"\.\d+$", "*", name)
    name = re.sub(r"operator(?=[<>-])", "operator\0", name)
    out = []
    for i, part in enumerate(name.split("operator\0")):
        if i:
            # operator< with template arguments reads as "operator<<char...": the operator
            # is the one that leaves the template's brackets balanced.
            tokens = [t for t in OPERATORS if part.startswith(t)]
            fits = [t for t in tokens if balanced(part[len(t):])]
            if tokens:
                part = "*" + part[len((fits or tokens)[0]):]
            out.append("operator")
        out.append(part)
    return re.sub(r"\.+", "*", "".join(out))


OPERATORS = ("<<=", ">>=", "<=>", "<<", ">>", "<=", ">=", "->*", "->", "<", ">")


def balanced(text):
    """Whether the angle brackets of a name's rest close as they open."""
    depth = 0
    for c in text.replace("->", ""):
        depth += (c == "<") - (c == ">")
        if depth < 0:
            return False
    return depth == 0


def write_if_changed(path, text):
    if not os.path.exists(path) or open(path, encoding="utf-8").read() != text:
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)


def beyond_the_list(instrumented, must, name):
    """The instrumented functions that the list does not account for. Asyncify's own
    functions read its state too; and a copy's name ("f.2") is listed as a pattern
    ("f*") that takes in the other functions of that name as well."""
    listed = [re.compile(".*".join(map(re.escape, list_entry(name(f)).split("*")))) for f in must]
    return [f for f in instrumented if f not in must and not name(f).startswith("asyncify_")
            and not any(p.fullmatch(name(f)) for p in listed)]


def main(argv):
    listing = argv[:1] == ["--list"]
    if listing:
        argv = argv[1:]
    out = {"--out": None, "--response": None, "--graph": None}
    while len(argv) >= 2 and argv[-2] in out:
        out[argv[-2]], argv = argv[-1], argv[:-2]
    if len(argv) not in (1, 2):
        print(__doc__, file=sys.stderr)
        return 2
    js_path = argv[0]
    symbols_path = argv[1] if len(argv) > 1 else js_path + ".symbols"
    m, names, must, instrumented, suspending = analyse(js_path, symbols_path)
    name = lambda f: names.get(f, f"function {f}")
    if out["--graph"] and not listing:
        graph = out["--graph"]
        g, graph_names, must, _, suspending = analyse(graph, graph + ".symbols")
        if (len(g.funcs), len(g.imports)) != (len(m.funcs), len(m.imports)):
            print(f"{js_path}: not the program of {graph}", file=sys.stderr)
            return 1
        for f in range(len(m.imports), len(m.imports) + len(m.funcs)):
            i = f - len(m.imports)
            if graph_names.get(f) != names.get(f) or f not in instrumented and (
                    m.raw[slice(*m.bodies[i])] != g.raw[slice(*g.bodies[i])]):
                print(f"{js_path}: {name(f)} is not as in {graph}", file=sys.stderr)
                return 1
    if listing:
        entries = [list_entry(name(f)) for f in sorted(must, key=name)]
        text = "".join(e + "\n" for e in entries)
        if out["--out"] is None:
            sys.stdout.write(text)
        else:
            write_if_changed(out["--out"], text)
        if out["--response"]:
            # Binaryen splits a response file's list at the commas outside brackets.
            write_if_changed(out["--response"], ",".join(entries))
        return 0
    if not suspending:
        print(f"{js_path}: no import that can suspend; nothing to check", file=sys.stderr)
        return 1
    missing = sorted((f for f in must if f not in instrumented), key=name)
    if missing:
        print(f"{js_path}: {len(missing)} functions can be on the stack while the program waits "
              f"but Asyncify did not instrument them:", file=sys.stderr)
        for f in missing:
            print("  " + name(f), file=sys.stderr)
        return 1
    beyond = sorted(beyond_the_list(instrumented, must, name), key=name)
    if out["--graph"] and beyond:
        print(f"{js_path}: Asyncify instrumented {len(beyond)} functions that cannot wait, "
              f"such as {name(beyond[0])}: the list was not applied", file=sys.stderr)
        return 1
    print(f"{js_path}: all {len(must)} functions that can be on the stack while the program "
          f"waits are instrumented ({len(instrumented)} are)")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
