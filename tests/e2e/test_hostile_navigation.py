"""Pages that try to use the program against its user: a framed page of another origin that
launches the system's handlers with nobody clicking, a search page sent off the workspace, a web
process that dies. A person's own clicks still reach the system's handlers."""
import json
import os
import signal
import time
import unittest

from harness import DEV_ORIGIN, DesktopTestCase, SecondOriginTestCase, scaled, wait_for

FOREIGN_ORIGIN = "http://127.0.0.1:3411"
LINKS = DEV_ORIGIN + "/hostile/links.html"
SEARCH = DEV_ORIGIN + "/desktop/search"

# Both the dashboard and the search page take actions from the one queue: an expression meant for
# the other page is queued again until the page it names takes it.
IN_PAGE = """(function inPage(path, expr, id) {
  if (location.pathname.indexOf(path) !== 0) {
    var again = '(' + inPage + ')(' + [path, expr, id].map(JSON.stringify).join(', ') + ')';
    fetch('/__action', {method: 'POST', body: JSON.stringify({eval: again, id: id})});
    return new Promise(function () {});
  }
  return (0, eval)(expr);
})(%s, %s, %s)"""


def descendants(pid):
    """Processes under pid (children, grandchildren, ...) as {pid: command name}."""
    parents = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                stat = f.read()
        except OSError:
            continue
        name = stat[stat.index("(") + 1:stat.rindex(")")]
        ppid = int(stat[stat.rindex(")") + 2:].split()[1])
        parents[int(entry)] = (ppid, name)
    found, frontier = {}, [pid]
    while frontier:
        parent = frontier.pop()
        for child, (ppid, name) in parents.items():
            if ppid == parent and child not in found:
                found[child] = name
                frontier.append(child)
    return found


class HostileCase(SecondOriginTestCase):
    """The program on the sample dashboard, a second origin on port 3411, "main" shown."""

    def eval_in(self, path, expression, server=None, timeout=15.0):
        server = server or self.server
        ident = f"h{time.monotonic_ns()}"
        wrapped = IN_PAGE % (json.dumps(path), json.dumps(expression), json.dumps(ident))
        server.act({"eval": wrapped, "id": ident})
        found = wait_for(lambda: next((r for r in server.reports("eval")
                                       if r.get("id") == ident), None),
                         timeout=timeout, message=f"eval {expression!r} in {path}")
        self.assertTrue(found["ok"], found)
        return found["value"]

    def page_eval(self, expression, timeout=15.0):
        """In "main", wherever on the workspace it is."""
        return {"ok": True, "value": self.eval_in("/", expression, timeout=timeout)}

    def main_location(self):
        return self.eval_in("/", "location.href")

    def go(self, url):
        """Takes "main" to a workspace page and waits for that page."""
        before = len([r for r in self.server.reports("loaded") if r["location"] == url])
        self.eval_in("/", f"location.href = {json.dumps(url)}; true")
        wait_for(lambda: len([r for r in self.server.reports("loaded")
                              if r["location"] == url]) > before, message=f"{url} loaded")

    # ---- a person at the pointer ----
    def page_offset(self, window_title, path):
        """Where the page's (0, 0) is on the screen, from a pointer move the page saw."""
        self.eval_in(path, """window.addEventListener('mousemove', function (e) {
            window.lastMove = [e.clientX, e.clientY]; }); true""")
        window = wait_for(lambda: self.windows(window_title, visible_only=True),
                          message=f"{window_title} shown")[0]
        g = self.geometry(window)
        point = (g["X"] + g["WIDTH"] // 2, g["Y"] + g["HEIGHT"] - 20)
        self.xdotool("mousemove", str(point[0] - 5), str(point[1] - 5))
        self.xdotool("mousemove", str(point[0]), str(point[1]))
        wait_for(lambda: self.eval_in(path, "window.lastMove || null") is not None,
                 message="the page saw the pointer")
        time.sleep(0.2)
        move = self.eval_in(path, "window.lastMove")
        return point[0] - move[0], point[1] - move[1]

    def element_point(self, element_id, path, server=None):
        """The client position 20 px into an element, half-way down."""
        return self.eval_in(path, f"""(function (r) {{
            return [r.left + 20, r.top + r.height / 2]; }})(
            document.getElementById({json.dumps(element_id)}).getBoundingClientRect())""",
                            server=server)

    def click(self, x, y):
        self.xdotool("mousemove", str(round(x)), str(round(y)))
        self.xdotool("click", "1")

    def show_search(self):
        """Turns the search window on and shows it with the key, as a person would."""
        sent = self.page_eval("window.kestroDesktop.event.emit('search-window-enabled', true)")
        self.assertTrue(sent["ok"], sent)
        self.program.wait_line("🔍 Search window state updated to true")
        self.xdotool("key", "alt+shift+k")
        wait_for(lambda: self.is_visible("Kestro Search"), message="search shown")
        wait_for(lambda: [r for r in self.server.reports("loaded") if r["location"] == SEARCH],
                 message="the search page")

    def wait_opened(self, expected):
        wait_for(lambda: self.opened_urls() == expected, timeout=10,
                 message=f"the system's handler to get {expected}")


class FrameWithoutAClickTest(HostileCase):
    # What WebKit lets a framed page start with nobody clicking, so that the program's rule is what
    # stops it: WebKit itself refuses such a frame a new window, a scripted click on a top-level
    # link, and any top-level navigation but to the frame's own origin.
    ATTACKS = ["self-mailto", "self-tel", "top-own-origin"]

    def handed_during(self, act, row, sentinels):
        """What the system got but the page's own sentinels, once act is followed by a URL the
        page itself hands to it: a hand-off of an earlier row that came after its own sentinel is
        in it too."""
        act()
        sentinel = f"https://example.com/sentinel?row={row}"
        sentinels.append(sentinel)
        self.hand_over_from_page(sentinel)
        return [url for url in self.opened_urls() if url not in sentinels]

    def test_a_framed_page_with_nobody_clicking_hands_nothing_to_the_system(self):
        sentinels = []
        for row, attack in enumerate(self.ATTACKS):
            with self.subTest(attack=attack):
                src = f"{FOREIGN_ORIGIN}/hostile/frame.html?row={row}#{attack}"

                def attack_now():
                    self.page_eval("""(function () {
                        var f = document.createElement('iframe');
                        f.src = %s;
                        document.body.appendChild(f);
                        return true; })()""" % json.dumps(src))
                    done = wait_for(lambda: next((r for r in self.frame_server.reports("attacked")
                                                  if r.get("location") == src), None),
                                    message=f"the frame's {attack}")
                    self.assertIsNone(done["error"], done)
                    if attack.startswith("top-"):
                        # The window's navigation reached the network: it is being judged.
                        wait_for(lambda: [r for r in self.frame_server.requests()
                                          if r["path"] == "/hostile/links.html"],
                                 message=f"the {attack} navigation")

                self.assertEqual(self.handed_during(attack_now, row, sentinels), [])
                self.assertEqual(self.main_location(), DEV_ORIGIN + "/")
        # Nothing of the other origin ever became the window's page.
        self.assertEqual(self.frame_server.reports("loaded"), [])
        self.assertTrue(self.program.alive())

    def test_the_page_itself_cannot_become_a_srcdoc_document(self):
        root = DEV_ORIGIN + "/"
        loads = len([r for r in self.server.reports("loaded") if r["location"] == root])
        self.page_eval("location.href = 'about:srcdoc'; true")
        # The srcdoc document commits and the page before it comes back in its place.
        wait_for(lambda: len([r for r in self.server.reports("loaded")
                              if r["location"] == root]) > loads, message="the page back")
        self.assertEqual(self.main_location(), root)
        self.assertEqual(self.page_eval("typeof window.kestroDesktop.core.invoke")["value"],
                         "function")


class PersonsClickTest(HostileCase):
    def test_a_persons_click_on_a_link_that_leaves_still_reaches_the_system(self):
        self.go(LINKS)
        wait_for(lambda: self.frame_server.reports("loaded"), message="the framed links")
        dx, dy = self.page_offset("Kestro", "/hostile/")
        expected = []
        in_page = [("foreign", "https://example.com/docs?from=click#part"),
                   ("mail", "mailto:support@example.com?subject=click"),
                   ("blank", "https://example.com/blank?from=click"),
                   ("redirect", "https://example.com/redirected")]
        for element, url in in_page:
            with self.subTest(link=element):
                x, y = self.element_point(element, "/hostile/")
                self.click(dx + x, dy + y)
                expected.append(url)
                self.wait_opened(expected)
                self.assertEqual(self.main_location(), LINKS)

        frame = self.eval_in("/hostile/", """(function (r) { return [r.left, r.top]; })(
            document.querySelector('iframe').getBoundingClientRect())""")
        in_frame = [("mail", "mailto:support@example.com?subject=click"),
                    ("blank", "https://example.com/blank?from=click"),
                    ("top", "https://example.com/top?from=frame-click")]
        for element, url in in_frame:
            with self.subTest(framed_link=element):
                x, y = self.element_point(element, "/hostile/", server=self.frame_server)
                self.click(dx + frame[0] + x, dy + frame[1] + y)
                expected.append(url)
                self.wait_opened(expected)
                self.assertEqual(self.main_location(), LINKS)

    def test_a_persons_click_on_a_plain_mail_link_reaches_the_mail_program(self):
        # Encoded "&" and "=" in a subject or body are the message's own text, as is "%0A".
        links = [
            "mailto:?subject=Look&body=https%3A%2F%2Fexample.com%2Fp%3Fa%3D1%26b%3D2",
            "mailto:friend@example.com?subject=Gift&body=See%20https%3A%2F%2Fshop.example"
            "%2Fitem%3Fid%3D7%26ref%3Dmail",
            "mailto:a@example.com?subject=R%26D%3Dbudget",
            "mailto:a@example.com?subject=Q%26A%3A%20x%3D1",
            "mailto:a@example.com?subject=Use%20%250A%20for%20newlines",
        ]
        self.eval_in("/", """(function (links) {
            links.forEach(function (href, i) {
              var a = document.createElement('a');
              a.id = 'kt-mail-' + i; a.href = href; a.textContent = 'mail ' + i;
              a.style.cssText = 'position:fixed;left:10px;width:300px;height:40px;top:' +
                                (20 + i * 60) + 'px;display:block;background:#eee;' +
                                'z-index:2147483647';
              document.body.appendChild(a);
            });
            return true; })(%s)""" % json.dumps(links))
        dx, dy = self.page_offset("Kestro", "/")
        expected = []
        for i, url in enumerate(links):
            with self.subTest(link=url):
                x, y = self.element_point(f"kt-mail-{i}", "/")
                self.click(dx + x, dy + y)
                expected.append(url)
                self.wait_opened(expected)
                self.assertEqual(self.main_location(), DEV_ORIGIN + "/")


class SearchWindowTest(HostileCase):
    def setUp(self):
        super().setUp()
        self.show_search()

    def search_location(self):
        return self.eval_in("/desktop/search", "location.href")

    def test_a_script_cannot_take_the_search_window_off_the_workspace(self):
        targets = [FOREIGN_ORIGIN + "/desktop/search", "https://example.com/search",
                   "file:///etc/hostname", "data:text/html,<p>elsewhere</p>", "about:srcdoc",
                   "mailto:victim@example.com"]
        sentinels = []
        for row, target in enumerate(targets):
            with self.subTest(target=target):
                loads = len([r for r in self.server.reports("loaded") if r["location"] == SEARCH])
                self.eval_in("/desktop/search", f"location.href = {json.dumps(target)}; true")
                if target == "about:srcdoc":
                    # It commits, and the search page comes back in its place.
                    wait_for(lambda: len([r for r in self.server.reports("loaded")
                                          if r["location"] == SEARCH]) > loads,
                             message="the search page back")
                elif target.startswith(FOREIGN_ORIGIN):
                    wait_for(lambda: [r for r in self.frame_server.requests()
                                      if r["path"] == "/desktop/search"],
                             message="the navigation to the other origin")
                # Then a URL that the page itself hands to the system, by the same recorder.
                # Each row checks the whole list: a late hand-off of an earlier row is seen too.
                sentinel = f"https://example.com/sentinel?row={row}"
                sentinels.append(sentinel)
                self.eval_in("/desktop/search",
                             f"window.kestroDesktop.opener.openUrl({json.dumps(sentinel)})")
                wait_for(lambda: sentinel in self.opened_urls(), timeout=10,
                         message="the sentinel handed to the system")
                self.assertEqual(self.opened_urls(), sentinels)
                self.assertEqual(self.search_location(), SEARCH)
        self.assertEqual(self.frame_server.reports("loaded"), [])
        self.assertTrue(self.is_visible("Kestro Search"))

    def test_a_persons_click_in_the_search_window_still_reaches_the_system(self):
        self.eval_in("/desktop/search", """(function () {
            [['out', 'https://example.com/from-search', ''],
             ['mail', 'mailto:support@example.com?subject=search', ''],
             ['blank', 'https://example.com/blank-from-search', '_blank']].forEach(function (l, i) {
              var a = document.createElement('a');
              a.id = l[0]; a.href = l[1]; a.target = l[2]; a.textContent = l[0];
              a.style.cssText = 'position:fixed;left:10px;width:300px;height:40px;top:' +
                                (60 + i * 60) + 'px;display:block;background:#eee';
              document.body.appendChild(a);
            });
            return true; })()""")
        dx, dy = self.page_offset("Kestro Search", "/desktop/search")
        expected = []
        for element, url in [("out", "https://example.com/from-search"),
                             ("mail", "mailto:support@example.com?subject=search"),
                             ("blank", "https://example.com/blank-from-search")]:
            with self.subTest(link=element):
                x, y = self.element_point(element, "/desktop/search")
                self.click(dx + x, dy + y)
                expected.append(url)
                self.wait_opened(expected)
                self.assertEqual(self.search_location(), SEARCH)


# A page of the workspace as a person finds it: a frame of another origin, a bare spot to click,
# and links that leave. Client positions are fixed so that a person's clicks can be aimed.
PERSONS_PAGE = """(function (frameSrc, row) {
  var old = document.getElementById('kt-pad');
  if (old) old.remove();
  var pad = document.createElement('div');
  pad.id = 'kt-pad';
  pad.style.cssText = 'position:fixed;left:0;top:0;right:0;bottom:0;background:#fff;' +
                      'z-index:2147483647';
  function place(el, left, top, height) {
    el.style.cssText = 'position:fixed;display:block;border:0;margin:0;width:320px;' +
                       'background:#eee;left:' + left + 'px;top:' + top + 'px;height:' +
                       height + 'px';
    pad.appendChild(el);
    return el;
  }
  var frame = place(document.createElement('iframe'), 20, 20, 120);
  frame.id = 'kt-frame';
  frame.src = frameSrc;
  place(document.createElement('div'), 20, 210, 50).id = 'kt-bare';
  [['kt-sentinel', 20, 160, 'https://example.com/sentinel?row=' + row, '_blank'],
   ['kt-foreign', 380, 20, 'https://example.com/person?row=' + row, ''],
   ['kt-mail', 380, 70, 'mailto:support@example.com?subject=person-' + row, ''],
   ['kt-new', 380, 120, 'https://example.com/new-window?row=' + row, '_blank']
  ].forEach(function (l) {
    var a = place(document.createElement('a'), l[1], l[2], 36);
    a.id = l[0]; a.href = l[3]; a.target = l[4]; a.textContent = l[0];
  });
  document.body.appendChild(pad);
  return true;
})(%s, %s)"""


class BlurAttackTest(HostileCase):
    """A frame of another origin that a person clicked into once acts when the person later
    clicks the page around it: WebKit counts its script as the person's gesture."""

    ATTACKS = ["top-foreign", "top-link-click", "self-mailto", "self-tel"]

    def aim(self, title, path, element_id, server=None, inside=None):
        """Screen position of an element (inside the frame at client position `inside`)."""
        x, y = self.element_point(element_id, path, server=server)
        if inside:
            x, y = x + inside[0], y + inside[1]
        return self.offset[0] + x, self.offset[1] + y

    def handed_during(self, act, sentinel, sentinel_url, sentinels):
        """What the system got but the sentinels, once act is followed by a person's click that is
        handed to it: a hand-off of an earlier row that came after its own sentinel is in it too."""
        act()
        sentinels.append(sentinel_url)
        self.click(*sentinel)
        wait_for(lambda: sentinel_url in self.opened_urls(), timeout=10,
                 message="the sentinel click handed to the system")
        return [url for url in self.opened_urls() if url not in sentinels]

    def attacks_give_nothing(self, title, path):
        """Every attack in the window; the sentinels it handed to the system, in order."""
        self.offset = None
        sentinels = []
        for row, attack in enumerate(self.ATTACKS):
            with self.subTest(window=title, attack=attack):
                src = f"{FOREIGN_ORIGIN}/hostile/blur.html?row={row}#{attack}"
                self.eval_in(path, PERSONS_PAGE % (json.dumps(src), row))
                if self.offset is None:
                    self.offset = self.page_offset(title, path)
                wait_for(lambda: [r for r in self.frame_server.reports("armed")
                                  if r["location"] == src], message=f"the {attack} frame")
                sentinel = self.aim(title, path, "kt-sentinel")
                bare = self.aim(title, path, "kt-bare")
                frame = self.eval_in(path, """(function (r) { return [r.left, r.top]; })(
                    document.getElementById('kt-frame').getBoundingClientRect())""")

                def attack_now():
                    # Into the frame once, then on the page around it.
                    self.click(self.offset[0] + frame[0] + 160, self.offset[1] + frame[1] + 60)
                    wait_for(lambda: [r for r in self.frame_server.reports("focused")
                                      if r["location"] == src], message="the frame focused")
                    self.click(*bare)
                    done = wait_for(lambda: next((r for r in self.frame_server.reports("attacked")
                                                  if r["location"] == src), None),
                                    message=f"the frame's {attack}")
                    self.assertIsNone(done["error"], done)
                    if attack.startswith("top-"):
                        # The window's navigation reached the network: it has been judged.
                        wait_for(lambda: [r for r in self.frame_server.requests()
                                          if f"by={attack}&row={row}" in r["path"]],
                                 message=f"the {attack} navigation")

                self.assertEqual(self.handed_during(attack_now, sentinel,
                                                    f"https://example.com/sentinel?row={row}",
                                                    sentinels), [])
                self.assertEqual(self.eval_in(path, "location.pathname"), path)
        return sentinels

    def persons_links_still_work(self, title, path, handed):
        """A person's links reach the system, after what was `handed` to it before: all it gets."""
        row = "person"
        self.eval_in(path, PERSONS_PAGE % (json.dumps("about:blank"), json.dumps(row)))
        expected = list(handed)
        links = [("kt-foreign", f"https://example.com/person?row={row}"),
                 ("kt-mail", f"mailto:support@example.com?subject=person-{row}"),
                 ("kt-new", f"https://example.com/new-window?row={row}")]
        for how in ("click", "Enter"):
            for element, url in links:
                with self.subTest(window=title, link=element, by=how):
                    if how == "click":
                        self.click(*self.aim(title, path, element))
                    else:
                        self.eval_in(path, f"document.getElementById({json.dumps(element)})"
                                           ".focus(); true")
                        self.key_to(title, "Return")
                    expected = expected + [url]
                    self.wait_opened(expected)
                    self.assertEqual(self.eval_in(path, "location.pathname"), path)

    def test_in_main(self):
        handed = self.attacks_give_nothing("Kestro", "/")
        self.persons_links_still_work("Kestro", "/", handed)

    def test_in_the_search_window(self):
        self.show_search()
        handed = self.attacks_give_nothing("Kestro Search", "/desktop/search")
        self.persons_links_still_work("Kestro Search", "/desktop/search", handed)


class WebProcessEndTest(HostileCase):
    def web_processes(self):
        return [pid for pid, name in descendants(self.program.proc.pid).items()
                if name.startswith("WebKitWebProc")]

    def loads_of(self, url):
        return len([r for r in self.server.reports("loaded") if r["location"] == url])

    def kill_web_process(self):
        pids = wait_for(self.web_processes, message="the web process of main")
        for pid in pids:
            os.kill(pid, signal.SIGKILL)
        return pids

    def test_a_killed_web_process_brings_the_last_page_back_within_seconds(self):
        page = DEV_ORIGIN + "/projects/alpha?tab=1"
        self.go(page)
        before = self.loads_of(page)
        started = time.monotonic()
        self.kill_web_process()
        wait_for(lambda: self.loads_of(page) > before, timeout=10, message="the page back")
        self.assertLess(time.monotonic() - started, scaled(5.0))
        self.assertIn(f'The web page of window "main" crashed; loading {page} again',
                      self.program.stderr())
        # The page that came back has the page API again.
        joined = self.page_eval(
            "window.kestroDesktop.core.invoke('plugin:path|join', {paths: ['/a', 'b']})")
        self.assertEqual(joined["value"], "/a/b")
        self.assertTrue(self.program.alive())

    def test_a_redirect_to_a_local_file_leaves_the_last_page_in_place(self):
        page = DEV_ORIGIN + "/projects/alpha?tab=1"
        redirect = "/__redirect?to=file:///etc/hostname"
        # From the page itself, and from another launch's link handed to this one.
        for how in ("page", "link"):
            with self.subTest(how=how):
                self.go(page)
                before = self.loads_of(page)
                if how == "page":
                    self.page_eval(f"location.href = {json.dumps(redirect)}; true")
                else:
                    self.assertEqual(self.launch("kestro-dev:/" + redirect).wait(timeout=20), 0)
                wait_for(lambda: self.loads_of(page) > before, timeout=10,
                         message="the page back")
                self.assertEqual(self.main_location(), page)
        # This WebKit ends the web process on such a redirect; the window did not follow it.
        self.assertNotIn("file:", self.program.stderr())
        self.assertTrue(self.program.alive())

    def test_a_page_that_keeps_ending_its_web_process_is_given_up(self):
        for attempt in range(3):
            before = self.loads_of(DEV_ORIGIN + "/")
            self.kill_web_process()
            wait_for(lambda: self.loads_of(DEV_ORIGIN + "/") > before, timeout=10,
                     message=f"the page back after end {attempt + 1}")
        self.kill_web_process()
        wait_for(lambda: 'The web page of window "main" crashed 4 times in 30 s; not loading it '
                         'again' in self.program.stderr(), timeout=10, message="giving up")
        self.assertEqual(self.program.stderr().count("loading http://127.0.0.1:3410/ again"), 3)
        self.assertTrue(self.program.alive())


class LaunchLinkToARedirectTest(DesktopTestCase):
    def test_a_first_page_that_ends_the_web_process_gives_way_to_the_workspace_root(self):
        program = self.launch("kestro-dev://__redirect?to=file:///etc/hostname")
        wait_for(lambda: [r for r in self.server.reports("loaded")
                          if r["location"] == DEV_ORIGIN + "/"], timeout=20,
                 message="the workspace root")
        self.assertIn('The web page of window "main" crashed; loading http://127.0.0.1:3410/ again',
                      program.stderr())
        self.assertTrue(program.alive())


if __name__ == "__main__":
    unittest.main()
