"""The PC-98 keys that a headless script names, read from the program's own table
(ktd --list-keys), and the desktop key that reaches each one in the window and the page:
its X keysym (xdotool), its DOM key event and its WebDriver key value."""

import collections
import functools
import subprocess
import sys

DesktopKey = collections.namedtuple("DesktopKey", "x code key vk text webdriver")

# The keys that are not a letter or a digit: X keysym, DOM code, DOM key, Windows key code,
# text, WebDriver value.
_OTHERS = {
    "ESC": ("Escape", "Escape", "Escape", 27, "", "\ue00c"),
    "BS": ("BackSpace", "Backspace", "Backspace", 8, "", "\ue003"),
    "TAB": ("Tab", "Tab", "Tab", 9, "", "\ue004"),
    "RETURN": ("Return", "Enter", "Enter", 13, "\r", "\ue006"),
    "SPACE": ("space", "Space", " ", 32, " ", " "),
    "DEL": ("Delete", "Delete", "Delete", 46, "", "\ue017"),
    "UP": ("Up", "ArrowUp", "ArrowUp", 38, "", "\ue013"),
    "DOWN": ("Down", "ArrowDown", "ArrowDown", 40, "", "\ue015"),
    "LEFT": ("Left", "ArrowLeft", "ArrowLeft", 37, "", "\ue012"),
    "RIGHT": ("Right", "ArrowRight", "ArrowRight", 39, "", "\ue014"),
    "HOMECLR": ("Home", "Home", "Home", 36, "", "\ue011"),
    "HELP": ("End", "End", "End", 35, "", "\ue010"),
    "KPMINUS": ("KP_Subtract", "NumpadSubtract", "-", 109, "-", "\ue027"),
}


# The ten-key pad's digits while NumLock is off: the same DOM code, a cursor key (DOM key,
# Windows key code, WebDriver value). WebDriver names no such key for the 5 (Clear), which
# keeps its digit there.
_NUMLOCK_OFF = {
    0: ("Insert", 45, "\ue05c"), 1: ("End", 35, "\ue056"), 2: ("ArrowDown", 40, "\ue05b"),
    3: ("PageDown", 34, "\ue055"), 4: ("ArrowLeft", 37, "\ue058"), 5: ("Clear", 12, None),
    6: ("ArrowRight", 39, "\ue05a"), 7: ("Home", 36, "\ue057"), 8: ("ArrowUp", 38, "\ue059"),
    9: ("PageUp", 33, "\ue054"),
}


def desktop_key(name):
    """The desktop key of a PC-98 key name; KeyError for a name it does not know."""
    if len(name) == 1 and name.isascii() and name.isalpha():
        return DesktopKey(name.lower(), f"Key{name}", name.lower(), ord(name), name.lower(),
                          name.lower())
    if len(name) == 1 and name.isdigit():
        return DesktopKey(name, f"Digit{name}", name, ord(name), name, name)
    if len(name) == 3 and name.startswith("KP") and name[2].isdigit():
        d = int(name[2])
        return DesktopKey(f"KP_{d}", f"Numpad{d}", str(d), 96 + d, str(d), chr(0xE01A + d))
    return DesktopKey(*_OTHERS[name])


def numlock_off(key):
    """What the desktop key KEY sends while NumLock is off: a ten-key digit its cursor key,
    without text; any other key itself."""
    if not (key.code.startswith("Numpad") and key.code[6:].isdigit()):
        return key
    dom, vk, webdriver = _NUMLOCK_OFF[int(key.code[6:])]
    return key._replace(key=dom, vk=vk, text="", webdriver=webdriver or key.webdriver)


@functools.lru_cache(maxsize=None)
def pc98_keys(ktd):
    """{name: (key code, character)} of every key a script may name, in the program's
    order. A name without a desktop key here is an error: the tables would disagree."""
    out = subprocess.run([ktd, "--list-keys"], check=True, stdout=subprocess.PIPE,
                         text=True).stdout
    keys = {}
    for line in out.splitlines():
        name, code, ch = line.split()
        keys[name] = (int(code, 16), int(ch, 16))
    missing = [n for n in keys if not _known(n)]
    if not keys or missing:
        raise RuntimeError(f"{ktd} --list-keys: no desktop key for {missing or 'any key'}")
    return keys


def _known(name):
    try:
        desktop_key(name)
        return True
    except KeyError:
        return False


def table(ktd):
    """{name: DesktopKey} of every key the program's scripts name."""
    return {name: desktop_key(name) for name in pc98_keys(ktd)}


def main(argv):
    """python3 -m ktdtest.keys KTD x NAME...: the X keysyms of the names, one a line."""
    if len(argv) < 2 or argv[1] != "x":
        print("usage: python3 -m ktdtest.keys KTD x NAME...", file=sys.stderr)
        return 2
    known = table(argv[0])
    for name in argv[2:]:
        if name not in known:
            print(f"ktdtest.keys: {argv[0]} names no key {name}", file=sys.stderr)
            return 1
        print(known[name].x)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
