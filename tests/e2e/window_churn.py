"""An X client for the harness's own tests, on $DISPLAY, through libX11.

    window_churn.py stay TITLE   maps one window named TITLE, prints its id and keeps it until
                                 standard input closes
    window_churn.py churn        creates, maps and destroys windows as fast as the server takes
                                 them, until it is killed
"""
import ctypes
import sys

X = ctypes.CDLL("libX11.so.6")
X.XOpenDisplay.restype = ctypes.c_void_p
X.XOpenDisplay.argtypes = [ctypes.c_char_p]
X.XDefaultRootWindow.restype = ctypes.c_ulong
X.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
X.XCreateSimpleWindow.restype = ctypes.c_ulong
X.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                  ctypes.c_uint, ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong,
                                  ctypes.c_ulong]
X.XMapWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
X.XDestroyWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
X.XStoreName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_char_p]
X.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]


def main(mode, title=None):
    display = X.XOpenDisplay(None)
    if not display:
        sys.exit("window_churn: cannot open the display")
    root = X.XDefaultRootWindow(display)

    def window(size):
        return X.XCreateSimpleWindow(display, root, 0, 0, size, size, 0, 0, 0)

    if mode == "stay":
        kept = window(50)
        X.XStoreName(display, kept, title.encode())
        X.XMapWindow(display, kept)
        X.XSync(display, 0)
        print(kept, flush=True)
        sys.stdin.read()
        return
    while True:
        # Mapped for a round trip, so that a search walking the tree meets them before they go.
        batch = [window(10) for _ in range(8)]
        for w in batch:
            X.XMapWindow(display, w)
        X.XSync(display, 0)
        for w in batch:
            X.XDestroyWindow(display, w)
        X.XSync(display, 0)


if __name__ == "__main__":
    main(*sys.argv[1:])
