"""Helpers shared by the project's test and measurement scripts: a private X server
(xvfb) and figures of running processes (procs)."""
