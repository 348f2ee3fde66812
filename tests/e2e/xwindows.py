"""Questions to the X server about its windows, through its command-line clients.

The clients stop at the first X error and print nothing more. A window another client destroys
while a search walks the tree is such an error: the search printed no window, though the windows
it was looking for are there. So an answer cut short by an X error is no answer, and the question
is asked again; an error about the very window a question is about means that window is gone."""
import re
import subprocess
import time

# Searches and questions about one window are asked again for this long (scaled by the caller).
ANSWER_SECONDS = 15.0

# How the clients name the resource an error is about: Xlib's own report (xdotool), xprop's and
# xwininfo's.
_RESOURCE = [re.compile(r"Resource id in failed request:\s*(0x[0-9a-fA-F]+)"),
             re.compile(r"X Error: \d+: [^:\n]*: (0x[0-9a-fA-F]+)"),
             re.compile(r"No such window with id (0x[0-9a-fA-F]+)")]
_NO_WINDOW = re.compile(r"BadWindow|BadDrawable|Bad Window|Bad Drawable|No such window")
_X_ERROR = re.compile(r"X Error|BadWindow|BadDrawable|No such window")

# What the focus is when no window has it: None and PointerRoot.
NO_FOCUS = (0, 1)


class WindowGone(AssertionError):
    """The window a question was about no longer exists."""

    def __init__(self, window, text):
        super().__init__(f"window {window} no longer exists: {text.strip()}")
        self.window = window


class XError:
    def __init__(self, text):
        self.text = text.strip()
        found = next((m for m in (p.search(text) for p in _RESOURCE) if m), None)
        self.resource = int(found.group(1), 16) if found else None
        self.no_window = bool(_NO_WINDOW.search(text))

    def about(self, windows):
        """Whether the error says that one of `windows` (ids as numbers) does not exist."""
        return self.no_window and self.resource in windows


def x_error(stderr):
    return XError(stderr) if _X_ERROR.search(stderr) else None


def ask(env, argv, windows=(), limit=ANSWER_SECONDS, found_nothing_ok=False):
    """The standard output of one X client's complete answer to `argv`.

    `windows`: the ids the question names; an error saying one of them does not exist is
    WindowGone. `found_nothing_ok`: an exit status of 1 with nothing on standard error is an
    answer (a search that found no window). Any other X error or failure is asked again until
    `limit` seconds have passed, then fails the test with what the client said."""
    deadline = time.monotonic() + limit
    named = {int(str(w), 0): w for w in windows}
    while True:
        r = subprocess.run(argv, env=env, capture_output=True, text=True, timeout=limit)
        error = x_error(r.stderr)
        if error is None and r.returncode == 0:
            return r.stdout
        if found_nothing_ok and r.returncode == 1 and not r.stderr.strip():
            return ""
        if error is not None and error.about(named):
            raise WindowGone(named[error.resource], error.text)
        if time.monotonic() > deadline:
            raise AssertionError(f"{' '.join(argv)}: no complete answer in {limit:.1f} s; the last "
                                 f"try exited with {r.returncode}: {r.stderr.strip()}")
        time.sleep(0.01)


def search(env, *criteria, limit=ANSWER_SECONDS):
    """The ids of the windows `xdotool search` finds with these criteria, all of them."""
    out = ask(env, ["xdotool", "search", *criteria], limit=limit, found_nothing_ok=True)
    return out.split()


def window_name(env, window, limit=ANSWER_SECONDS):
    """The window's name, or None once it no longer exists."""
    try:
        return ask(env, ["xdotool", "getwindowname", window], [window], limit).rstrip("\n")
    except WindowGone:
        return None


def geometry(env, window, limit=ANSWER_SECONDS):
    """X, Y, WIDTH and HEIGHT of the window; WindowGone once it no longer exists."""
    out = ask(env, ["xdotool", "getwindowgeometry", "--shell", window], [window], limit)
    values = dict(line.split("=", 1) for line in out.splitlines() if "=" in line)
    return {k: int(v) for k, v in values.items() if k in ("X", "Y", "WIDTH", "HEIGHT")}


def focused(env, limit=ANSWER_SECONDS):
    """The id of the window that has the focus (the top one a client made), or None when no window
    has it."""
    try:
        # xdotool asks after the focus window itself, which may be None or PointerRoot; a parent
        # that goes away while it climbs from a child is an error to ask again.
        return ask(env, ["xdotool", "getwindowfocus"], NO_FOCUS, limit).strip()
    except WindowGone:
        return None


def window_property(env, window, name, limit=ANSWER_SECONDS):
    """What xprop says of one property of the window; WindowGone once it no longer exists."""
    return ask(env, ["xprop", "-id", window, name], [window], limit)


def window_tree(env, window, limit=ANSWER_SECONDS):
    """What `xwininfo -tree` says of the window and its children; WindowGone once the window no
    longer exists."""
    return ask(env, ["xwininfo", "-tree", "-id", window], [window], limit)
