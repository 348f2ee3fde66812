"""Quick search through the real program: Alt+Shift+K, File > Quick Search and a left click on
the tray icon toggle the search window, focus moving elsewhere hides it, and with search off the
shortcut brings back "main"."""
import re
import subprocess
import time
import unittest

from harness import DesktopTestCase, scaled, wait_for
from xwindows import WindowGone

SEARCH = "Kestro Search"
MAIN = "Kestro"
# On the one 1280x800 screen wherever the cursor is: centred across, 15 px below the middle.
# Without a window manager there is no frame, so this is the window itself.
SEARCH_GEOMETRY = {"X": 640 - 360, "Y": 400 - 225 + 15, "WIDTH": 720, "HEIGHT": 450}

ENABLED_TRUE = ["🔍 Event received: search-window-enabled = true",
                "🔍 Search window state updated to true"]
ENABLED_FALSE = ["🔍 Event received: search-window-enabled = false",
                 "🔍 Search window state updated to false",
                 "🔍 Search disabled, cleaning up search window"]
TOGGLE = "🔍 === TOGGLE_SEARCH_WINDOW CALLED ==="
SHORTCUT = "🔍 Global shortcut triggered - checking search state via managed state"
ENABLED_TOGGLE = [TOGGLE, "🔍 Current search window state from lock: true",
                  "✅ Search window enabled, proceeding with search toggle",
                  "🔍 Looking for existing search window..."]
CREATE = ENABLED_TOGGLE + ["🔍 Search window doesn't exist, creating it now..."]
SHOW = ENABLED_TOGGLE + ["🔍 Found existing search window", "🔍 Search window is hidden, showing it"]
HIDE = ENABLED_TOGGLE + ["🔍 Found existing search window", "🔍 Search window is visible, hiding it"]
TO_MAIN = [TOGGLE, "🔍 Current search window state from lock: false",
           "❌ Search window disabled, showing main window instead"]

# The search page runs the sample page's script too and may take an action queued for the
# dashboard; it queues the action again, so that every expression runs in "main".
IN_MAIN = """(function inMain(expr, id) {
  if (location.pathname.indexOf('/desktop/search') === 0) {
    var again = '(' + inMain + ')(' + JSON.stringify(expr) + ', ' + JSON.stringify(id) + ')';
    fetch('/__action', {method: 'POST', body: JSON.stringify({eval: again, id: id})});
    return new Promise(function () {});
  }
  return (0, eval)(expr);
})(%s, %s)"""


class QuickSearchCase(DesktopTestCase):
    """The program on the sample dashboard, "main" shown, its page recording "search-window-open"."""

    def setUp(self):
        super().setUp()
        self.before_launch()
        self.program = self.launch()
        self.program.wait_line("Kestro main page loaded: ")
        wait_for(self.main_visible, message="main shown")
        listening = self.page_eval("""window.kestroDesktop.event.listen('search-window-open',
            function (e) { window.kestroReport('open', {payload: e.payload}); })
            .then(function () { return true; })""")
        self.assertEqual(listening.get("value"), True, listening)

    def before_launch(self):
        pass

    def page_eval(self, expression, timeout=15.0, wrapper=IN_MAIN):
        return super().page_eval(expression, timeout, wrapper)

    # ---- the program ----
    def set_search_enabled(self, value):
        text = "true" if value else "false"
        line = f"🔍 Search window state updated to {text}"
        before = self.program.lines().count(line)
        sent = self.page_eval(f"window.kestroDesktop.event.emit('search-window-enabled', {text})")
        self.assertTrue(sent["ok"], sent)
        self.program.wait_line(line, count=before + 1)

    def search_lines(self):
        """What the toggle and the page events printed, in order."""
        return [l for l in self.program.lines() if l[:1] in ("🔍", "✅", "❌")]

    def opens(self):
        return [r["payload"] for r in self.server.reports("open")]

    def wait_opens(self, expected):
        wait_for(lambda: self.opens() == expected, timeout=20,
                 message=f"search-window-open payloads {expected}")
        self.assertEqual(self.opens(), expected)

    # ---- X ----
    def press_shortcut(self):
        # A key of its own: chained after windowfocus, the key may stay held and repeat.
        self.xdotool("key", "alt+shift+k")

    def main_window(self):
        # Matching is case-insensitive: the tray icon's window is called "kestro".
        found = [w for w in self.windows(MAIN) if self.window_name(w) == MAIN]
        self.assertEqual(len(found), 1, found)
        return found[0]

    def main_visible(self):
        return any(self.window_name(w) == MAIN
                   for w in self.windows(MAIN, visible_only=True))

    def search_window(self):
        found = self.windows(SEARCH)
        self.assertEqual(len(found), 1, "one search window, kept between uses")
        return found[0]

    def hide_main(self):
        self.xdotool("windowfocus", "--sync", self.main_window())
        self.xdotool("key", "ctrl+w")
        wait_for(lambda: not self.main_visible(), message="main hidden")

    def popups(self):
        """The program's visible windows but the search window: "main", open menus, the icon."""
        shown = set(self.search_windows("--onlyvisible", "--classname", "kestro"))
        return shown - set(self.windows(SEARCH))

    def wait_new_popup(self, known):
        return wait_for(lambda: next(iter(self.popups() - known), None), message="a menu open")

    def net_wm_state(self, window):
        return self.window_property(window, "_NET_WM_STATE")

    def assert_search_shown(self, opens):
        wait_for(lambda: self.is_visible(SEARCH), timeout=20, message="search window shown")
        window = self.search_window()
        self.assertEqual(self.geometry(window), SEARCH_GEOMETRY)
        # Nobody here acts on keep-above; the program's request is what shows in the state.
        self.assertIn("_NET_WM_STATE_ABOVE", self.net_wm_state(window))
        self.wait_opens(opens)
        self.assertEqual(self.focused(), window)

    def assert_search_hidden(self, opens):
        wait_for(lambda: not self.is_visible(SEARCH), timeout=20, message="search window hidden")
        self.wait_opens(opens)


class ShortcutTest(QuickSearchCase):
    def test_shortcut_shows_the_window_where_the_cursor_is_and_hides_it(self):
        self.set_search_enabled(True)
        opens = []
        for pointer in [(5, 5), (1279, 799), (640, 400)]:
            with self.subTest(pointer=pointer):
                self.xdotool("mousemove", *map(str, pointer))
                self.press_shortcut()
                opens.append(True)
                self.assert_search_shown(opens)
                self.press_shortcut()
                opens.append(False)
                self.assert_search_hidden(opens)
        # The first toggle builds the window; the others reuse it.
        self.assertEqual(self.search_lines(),
                         ENABLED_TRUE + [SHORTCUT, *CREATE, SHORTCUT, *HIDE]
                         + [SHORTCUT, *SHOW, SHORTCUT, *HIDE] * 2)
        self.assertEqual(len([r for r in self.server.requests() if r["path"] == "/desktop/search"]),
                         1)
        self.assertEqual(self.program.stderr(), "")

    def test_holding_the_shortcut_toggles_once(self):
        self.set_search_enabled(True)
        # Held past the server's auto-repeat delay, the key repeats many times over.
        self.xdotool("keydown", "alt+shift+k")
        time.sleep(2)
        self.xdotool("keyup", "alt+shift+k")
        self.program.wait_line(TOGGLE)
        self.assert_search_shown([True])

        # Let go, the keys make the next press a new one. It comes after every repeat of the held
        # key, so its toggle is the second only if the repeats gave none.
        self.press_shortcut()
        self.assert_search_hidden([True, False])
        self.assertEqual(self.search_lines(),
                         ENABLED_TRUE + [SHORTCUT, *CREATE, SHORTCUT, *HIDE])

    def test_focus_moving_to_main_hides_the_window(self):
        self.set_search_enabled(True)
        self.press_shortcut()
        self.assert_search_shown([True])

        self.xdotool("windowfocus", "--sync", self.main_window())
        self.assert_search_hidden([True, False])
        self.assertEqual(self.focused(), self.main_window())
        self.assertEqual(self.search_lines(), ENABLED_TRUE + [SHORTCUT, *CREATE],
                         "no toggle for a focus loss")

        # Hidden, not closed: the next toggle shows the same window again.
        window = self.search_window()
        self.press_shortcut()
        self.assert_search_shown([True, False, True])
        self.assertEqual(self.search_window(), window)
        self.assertEqual(self.search_lines(), ENABLED_TRUE + [SHORTCUT, *CREATE, SHORTCUT, *SHOW])


class DisabledSearchTest(QuickSearchCase):
    def test_shortcut_shows_main_while_search_was_never_switched_on(self):
        self.hide_main()
        self.press_shortcut()
        wait_for(self.main_visible, message="main shown by the shortcut")
        wait_for(lambda: self.focused() == self.main_window(), message="main focused")
        self.assertEqual(self.search_lines(), [SHORTCUT, *TO_MAIN])
        self.assertEqual(self.windows(SEARCH), [])
        self.assertEqual(self.opens(), [])

    def test_switching_search_off_closes_the_window_and_the_shortcut_returns_to_main(self):
        self.set_search_enabled(True)
        self.press_shortcut()
        self.assert_search_shown([True])

        self.set_search_enabled(False)
        self.program.wait_line("🔍 Search window closed and cleaned up")
        wait_for(lambda: self.windows(SEARCH) == [], message="search window closed")
        self.hide_main()
        self.press_shortcut()
        wait_for(self.main_visible, message="main shown by the shortcut")
        self.assertEqual(self.search_lines(),
                         ENABLED_TRUE + [SHORTCUT, *CREATE] + ENABLED_FALSE
                         + ["🔍 Search window closed and cleaned up", SHORTCUT, *TO_MAIN])
        # Closing tells the pages nothing.
        self.assertEqual(self.opens(), [True])

        # Switched on again, the next toggle builds a new window.
        self.set_search_enabled(True)
        self.press_shortcut()
        self.assert_search_shown([True, True])
        self.assertEqual(self.search_lines()[-len(CREATE):], CREATE)


class FileMenuTest(QuickSearchCase):
    def choose_quick_search(self):
        """File > Quick Search in the menubar of "main", by pointer and keys."""
        main = self.geometry(self.main_window())
        known = self.popups()
        # The menubar's first title starts at the window's left edge; from it, Right goes on to
        # "File" whatever the theme's font makes of the titles' widths.
        self.xdotool("mousemove", str(main["X"] + 8), str(main["Y"] + 12))
        self.xdotool("click", "1")
        first = self.wait_new_popup(known)
        self.xdotool("key", "Right")
        self.wait_new_popup(known | {first})
        self.xdotool("key", "Down")
        self.xdotool("key", "Return")
        wait_for(lambda: not (self.popups() - known), message="the menu closed")

    def test_quick_search_item_toggles_the_window(self):
        self.set_search_enabled(True)
        self.choose_quick_search()
        self.assert_search_shown([True])
        # The menu's keyboard grab does not count as a focus loss, so the item hides it.
        self.choose_quick_search()
        self.assert_search_hidden([True, False])

        self.assertEqual(self.search_lines(), ENABLED_TRUE + CREATE + HIDE)
        # Every menu event also reaches the tray's handler, which only names it.
        tray_lines = [l for l in self.program.lines() if l.startswith("🔧")]
        self.assertEqual(tray_lines, ['🔧 Tray menu event triggered: MenuId("quick_search")'] * 2)
        self.assertNotIn(SHORTCUT, self.program.lines())


class TrayTest(QuickSearchCase):
    def before_launch(self):
        # A tray host on this display, as a panel would be on a desktop.
        tray = subprocess.Popen(["trayer", "--edge", "top", "--align", "right", "--widthtype",
                                 "pixel", "--width", "100", "--height", "30"],
                                env=self.env, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)

        def stop():
            tray.terminate()
            try:
                tray.wait(timeout=scaled(10))
            except subprocess.TimeoutExpired:
                tray.kill()
                tray.wait()
        self.addCleanup(stop)

    def icon_centre(self):
        """The centre of the program's icon, embedded in the tray host's panel."""
        for panel in self.search_windows("--class", "trayer"):
            try:
                tree = self.window_tree(panel)
            except WindowGone:
                continue
            for line in tree.splitlines():
                m = re.search(r'\("kestro" "Kestro"\)\s+(\d+)x(\d+)\+-?\d+\+-?\d+\s+\+(-?\d+)\+(-?\d+)',
                              line)
                if m:
                    w, h, x, y = map(int, m.groups())
                    return x + w // 2, y + h // 2
        return None

    def click_icon(self, button):
        x, y = wait_for(self.icon_centre, message="the tray icon embedded")
        self.xdotool("mousemove", str(x), str(y))
        self.xdotool("click", str(button))

    def test_left_click_toggles_and_right_click_opens_the_tray_menu(self):
        self.set_search_enabled(True)
        self.click_icon(1)
        self.assert_search_shown([True])
        self.click_icon(1)
        self.assert_search_hidden([True, False])
        self.assertEqual(self.search_lines(), ENABLED_TRUE + CREATE + HIDE)

        known = self.popups()
        self.click_icon(3)
        menu = self.wait_new_popup(known)
        geometry = self.geometry(menu)
        # "Check for Updates..." is the menu's only item.
        self.xdotool("mousemove", str(geometry["X"] + geometry["WIDTH"] // 2),
                     str(geometry["Y"] + geometry["HEIGHT"] // 2))
        self.xdotool("click", "1")
        self.program.wait_line("🔧 Calling check_for_updates...")
        self.assertEqual([l for l in self.program.lines() if l.startswith("🔧")],
                         ['🔧 Tray menu event triggered: MenuId("check_updates")',
                          "🔧 Calling check_for_updates..."])
        # Neither the right click nor the menu asked for a toggle.
        self.assertEqual(self.program.lines().count(TOGGLE), 2)
        self.assertFalse(self.is_visible(SEARCH))


if __name__ == "__main__":
    unittest.main()
