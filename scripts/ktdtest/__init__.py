"""Helpers shared by the project's test and measurement scripts: a private X server
(xvfb), figures of running processes (procs), the PC-98 key names (keys) and the
end-to-end session (session)."""
