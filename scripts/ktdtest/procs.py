"""Figures of running processes, read from /proc."""

import os
import signal
import subprocess


def children():
    """Every process's children: {parent pid: [pid, ...]}."""
    kids = {}
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            with open(f"/proc/{pid}/stat") as f:
                ppid = int(f.read().rsplit(")", 1)[1].split()[1])
        except (OSError, IndexError, ValueError):
            continue
        kids.setdefault(ppid, []).append(int(pid))
    return kids


def descendants(pid):
    """The pids below PID, children before grandchildren."""
    kids = children()
    out, todo = [], list(kids.get(pid, []))
    while todo:
        p = todo.pop(0)
        out.append(p)
        todo.extend(kids.get(p, []))
    return out


def cmdline(pid):
    """The arguments of a process (a program that rewrote its title into one string
    is split at its blanks)."""
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as f:
            return [a for a in f.read().replace(b" ", b"\0").split(b"\0") if a]
    except OSError:
        return []


def cpu_ticks(pid):
    """utime + stime of a process, in clock ticks (0 once it has gone)."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return int(fields[11]) + int(fields[12])
    except (OSError, IndexError, ValueError):
        return 0


def status_kb(pid, field):
    """A kB figure of /proc/PID/status (VmRSS, VmHWM, ...); 0 once it has gone."""
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith(field + ":"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def stop(p, limit=5.0):
    """Ends a process started with start_new_session=True, with all it started: SIGTERM
    to its group, then SIGKILL after LIMIT seconds. Returns its exit status."""
    if p.poll() is None:
        try:
            os.killpg(p.pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
        try:
            return p.wait(limit)
        except subprocess.TimeoutExpired:
            pass
    try:
        os.killpg(p.pid, signal.SIGKILL)   # what the group leader left behind
    except (ProcessLookupError, PermissionError):
        pass
    return p.wait()


def switches(pid):
    """(voluntary, involuntary) context switches of all threads of a process."""
    vol = invol = 0
    for tid in _tasks(pid):
        try:
            with open(f"/proc/{pid}/task/{tid}/status") as f:
                for line in f:
                    if line.startswith("voluntary_ctxt_switches:"):
                        vol += int(line.split()[1])
                    elif line.startswith("nonvoluntary_ctxt_switches:"):
                        invol += int(line.split()[1])
        except OSError:
            pass
    return vol, invol


def cpu_ns(pid):
    """CPU time of all threads, from the scheduler's own accounting (nanoseconds)."""
    total = 0
    for tid in _tasks(pid):
        try:
            with open(f"/proc/{pid}/task/{tid}/schedstat") as f:
                total += int(f.read().split()[0])
        except OSError:
            pass
    return total


def threads(pid):
    """The number of threads of a process (0 once it has gone)."""
    return len(_tasks(pid))


def _tasks(pid):
    try:
        return os.listdir(f"/proc/{pid}/task")
    except OSError:
        return []
