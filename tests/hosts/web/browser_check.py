#!/usr/bin/env python3
"""The web build in a real headless Chromium, driven over the DevTools
protocol on a pipe (no browser download, no driver package):
  (a) the deterministic page's digest equals `wisps --headless --digest`;
  (b) its pixels, read back from the kept drawing buffer, are the native
      headless PNG's of the same arguments, to the rasterizers' rounding;
      the run without the kept buffer loses the trails;
  (c) the live page after 5 s is as lit and as bright as native runs of
      its size after the same time;
  (d) a resize makes the saver again at the new size;
  (e) nothing of the project's logs an error or a warning;
  (f) a page in a background tab draws nothing and costs at most 2 % of
      the CPU time it costs in front (its renderer and the GPU process,
      over 5 s), and draws within 100 ms of being shown again;
  (g) a WebGL context lost and given back (WEBGL_lose_context): nothing
      drawn while lost, the smoke back a second later, a quiet console;
  (h) a context lost for good, then a resize: no white canvas, one line;
  (i) a virtual run lost part way gives the native digest all the same;
  (j) the page opened from a file: smoke, or a line naming scripts/serve-web;
  (k) a bad setting in the address: the message `wisps --headless` gives,
      in the title, on the page and in the console; nothing runs;
  (l) a page resized past the browser's largest drawing buffer (to
      8000x8000): the saver made at the buffer's size, its smoke where a
      page of the same seed resized within the limit has it (centred, not
      cut off).

With --picture, the live page's screenshot (DevTools, device pixel ratio 1)
is written there as a PNG once every check has passed; scripts/web-picture
makes docs/web.md's picture so.

usage: browser_check.py SITE_DIR WISPS_BINARY [--picture PNG]
"""
import base64
import functools
import http.server
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
import time
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
from pictures import LIT_CHANNEL_SUM, decode_png, is_lit  # noqa: E402


def chromium_path():
    found = os.environ.get("CHROMIUM") or shutil.which("chromium") or shutil.which("chromium-browser")
    if not found:
        sys.exit("browser check: no chromium on PATH (set CHROMIUM)")
    return found


def process_kind(pid):
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as line:
            # Chromium rewrites its title: the words may be joined by spaces.
            words = line.read().decode(errors="replace").replace("\0", " ").split()
    except OSError:
        return "gone"
    kinds = [w.split("=", 1)[1] for w in words if w.startswith("--type=")]
    return kinds[0] if kinds else "browser"


def cpu_over(browser, seconds):
    """Each process's CPU seconds over the next `seconds`."""
    before = browser.cpu_by_process()
    time.sleep(seconds)
    after = browser.cpu_by_process()
    return {pid: (used - before.get(pid, (0.0, kind))[0], kind) for pid, (used, kind) in after.items()}


class Browser:
    """Chromium with --remote-debugging-pipe: JSON messages ended by NUL,
    the browser reading on its fd 3 and writing on its fd 4."""

    def __init__(self):
        self.profile = tempfile.mkdtemp(prefix="wisps-chromium-")
        to_browser_read, self.to_browser = os.pipe()
        self.from_browser, from_browser_write = os.pipe()
        flags = ["--headless", "--remote-debugging-pipe", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update",
                 "--disable-sync", "--disable-quic", "--use-angle=swiftshader",
                 "--enable-unsafe-swiftshader", "--user-data-dir=" + self.profile]
        if os.geteuid() == 0:
            flags.append("--no-sandbox")  # Chromium refuses root otherwise

        parent_ends = (self.to_browser, self.from_browser)

        def plumbing():
            # dup first: the two ends may sit on 3 and 4 the wrong way round.
            read_end, write_end = os.dup(to_browser_read), os.dup(from_browser_write)
            os.dup2(read_end, 3)
            os.dup2(write_end, 4)
            for fd in (read_end, write_end, to_browser_read, from_browser_write) + parent_ends:
                if fd not in (3, 4):
                    os.close(fd)

        self.process = subprocess.Popen([chromium_path()] + flags + ["about:blank"],
                                        close_fds=False, preexec_fn=plumbing,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(to_browser_read)
        os.close(from_browser_write)
        self.buffer = b""
        self.next_id = 0
        self.events = []
        self.targets = {}  # target id: session

    def close(self):
        self.process.kill()
        self.process.wait()
        shutil.rmtree(self.profile, ignore_errors=True)

    def _read_message(self):
        while b"\0" not in self.buffer:
            chunk = os.read(self.from_browser, 65536)
            if not chunk:
                raise RuntimeError("chromium closed its pipe")
            self.buffer += chunk
        message, self.buffer = self.buffer.split(b"\0", 1)
        return json.loads(message)

    def send(self, method, params=None, session=None):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        os.write(self.to_browser, json.dumps(message).encode() + b"\0")
        while True:
            reply = self._read_message()
            if reply.get("id") == self.next_id:
                if "error" in reply:
                    raise RuntimeError(f"{method}: {reply['error']}")
                return reply.get("result", {})
            self.events.append(reply)

    def open_page(self, width, height):
        target = self.send("Target.createTarget", {"url": "about:blank"})["targetId"]
        self.targets[target] = None
        session = self.send("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]
        self.targets[target] = session
        for domain in ("Runtime.enable", "Log.enable", "Page.enable"):
            self.send(domain, session=session)
        self.resize(session, width, height)
        return session

    def target_of(self, session):
        return next(t for t, s in self.targets.items() if s == session)

    def close_page(self, session):
        target = self.target_of(session)
        self.send("Target.closeTarget", {"targetId": target})
        del self.targets[target]

    def resize(self, session, width, height, ratio=1):
        self.send("Emulation.setDeviceMetricsOverride",
                  {"width": width, "height": height, "deviceScaleFactor": ratio, "mobile": False},
                  session=session)

    def evaluate(self, session, expression):
        result = self.send("Runtime.evaluate", {"expression": expression, "returnByValue": True},
                           session=session)
        return result.get("result", {}).get("value")

    # What Chromium answers when the page it was asked about is being
    # replaced (a reload, a navigation) while the question is out.
    PAGE_GOING = ("Inspected target navigated or closed", "Execution context was destroyed",
                  "Cannot find context with specified id")

    def wait_for(self, session, expression, seconds):
        """The expression's first true value within `seconds`; a page that
        reloads itself meanwhile (a restored virtual run does) is asked
        again once it is back."""
        deadline = time.time() + seconds
        while time.time() < deadline:
            try:
                value = self.evaluate(session, expression)
            except RuntimeError as error:
                if not any(going in str(error) for going in self.PAGE_GOING):
                    raise
                value = None
            if value:
                return value
            time.sleep(0.1)
        return None

    def bring_to_front(self, session):
        self.send("Target.activateTarget", {"targetId": self.target_of(session)})

    def close_pages(self):
        for target in list(self.targets):
            self.send("Target.closeTarget", {"targetId": target})
        self.targets.clear()

    def cpu_by_process(self):
        """{pid: (utime + stime, kind)} for the browser and every process
        under it; kind is Chromium's --type (renderer, gpu-process, ...), or
        "browser"."""
        parents, times = {}, {}
        for name in os.listdir("/proc"):
            if not name.isdigit():
                continue
            try:
                with open(f"/proc/{name}/stat") as stat:
                    fields = stat.read().rsplit(")", 1)[1].split()
            except OSError:
                continue
            parents[int(name)] = int(fields[1])
            times[int(name)] = (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")
        found, todo = {}, [self.process.pid]
        while todo:
            pid = todo.pop()
            found[pid] = (times.get(pid, 0.0), process_kind(pid))
            todo += [child for child, parent in parents.items() if parent == pid]
        return found

    def screenshot(self, session):
        data = self.send("Page.captureScreenshot", {"format": "png"}, session=session)["data"]
        return decode_png(base64.b64decode(data))

    def read_canvas(self, session):
        """The canvas's kept drawing buffer as RGB bytes, top row first, read
        with readPixels on the page's own WebGL context."""
        reply = self.evaluate(session, READ_CANVAS)
        return reply["width"], reply["height"], canvas_rgb(reply)

    def read_live(self, session):
        """The canvas's RGB bytes, with the saver's time (ms) and ticks when
        they were read: a busy machine may take a while to hand the pixels
        over, and the saver draws on meanwhile."""
        reply = self.evaluate(session, READ_CANVAS)
        return canvas_rgb(reply), reply["elapsed"], reply["ticks"]

    def problems(self, session=None, since=0):
        """Errors and warnings logged by the project's page and script; with
        a session, everything that page logged (WebGL's own warnings carry no
        address) from event `since` on."""
        found = []
        for event in self.events[since:]:
            if session and event.get("sessionId") != session:
                continue
            method, params = event.get("method"), event.get("params", {})
            if method == "Runtime.consoleAPICalled" and params.get("type") in ("error", "warning", "assert"):
                found.append(f"console.{params['type']}: {console_text(params)}")
            elif method == "Runtime.exceptionThrown":
                details = params.get("exceptionDetails", {})
                # The thrown error's own words ("ReferenceError: ..."), else the details.
                said = details.get("exception", {}).get("description", "").split("\n")[0]
                found.append("exception: " + (said or json.dumps(details)[:300]))
            elif method == "Log.entryAdded":
                entry = params.get("entry", {})
                ours = session or "wisps" in entry.get("url", "") or "127.0.0.1" in entry.get("url", "")
                if entry.get("level") in ("error", "warning") and ours:
                    found.append(f"log {entry['level']}: {entry.get('text')}")
        return found

    def console(self, session, since=0):
        """What the page wrote on its console from event `since` on, each
        call one line."""
        return [console_text(e["params"]) for e in self.events[since:]
                if e.get("sessionId") == session and e.get("method") == "Runtime.consoleAPICalled"]

    def settle(self, seconds):
        """Waits, taking in the events that come meanwhile."""
        deadline = time.time() + seconds
        while time.time() < deadline:
            self.send("Browser.getVersion")
            time.sleep(0.05)


def console_text(params):
    return " ".join(str(a.get("value", a.get("description", ""))) for a in params.get("args", []))


READ_CANVAS = """(() => {
  var canvas = document.getElementById('canvas');
  var gl = canvas.getContext('webgl');
  var width = gl.drawingBufferWidth, height = gl.drawingBufferHeight;
  var pixels = new Uint8Array(width * height * 4);
  gl.readPixels(0, 0, width, height, gl.RGBA, gl.UNSIGNED_BYTE, pixels);
  // The saver's clock and ticks as the pixels were read, in the same task:
  // no tick comes between them.
  var elapsed = performance.now() - (window.wispsSaverSince || 0), ticks = window.wispsTicks || 0;
  var text = '';
  for (var at = 0; at < pixels.length; at += 0x8000)
    text += String.fromCharCode.apply(null, pixels.subarray(at, at + 0x8000));
  return {width: width, height: height, data: btoa(text), elapsed: elapsed, ticks: ticks};
})()"""


def canvas_rgb(reply):
    """RGB bytes, top row first, of what READ_CANVAS read (bottom row first)."""
    width, height = reply["width"], reply["height"]
    rgba = base64.b64decode(reply["data"])
    stride = width * 4
    rows = [rgba[y * stride:(y + 1) * stride] for y in range(height - 1, -1, -1)]
    return rgb_bytes((width, height, 4, rows))


def rgb_bytes(picture):
    """The picture's pixels as one bytes of R, G, B, top row first."""
    width, height, channels, rows = picture
    if channels == 3:
        return b"".join(rows)
    out = bytearray()
    for row in rows:
        line = bytearray(width * 3)
        line[0::3], line[1::3], line[2::3] = row[0::4], row[1::4], row[2::4]
        out += line
    return bytes(out)


def figures(rgb):
    """What a person sees of a picture: the mean level of each channel and
    the share of lit pixels."""
    pixels = max(1, len(rgb) // 3)  # a lost context reads back nothing
    reds, greens, blues = rgb[0::3], rgb[1::3], rgb[2::3]
    means = tuple(sum(channel) / pixels for channel in (reds, greens, blues))
    lit = sum(1 for r, g, b in zip(reds, greens, blues) if is_lit(r, g, b))
    return means, lit / pixels


def mean_difference(a, b):
    return sum(abs(x - y) for x, y in zip(a, b)) / len(a)


def colours(picture):
    """The lit fraction, and the share of lit pixels whose strongest channel
    is blue."""
    width, height, channels, rows = picture
    lit, blue = 0, 0
    for row in rows:
        for x in range(0, width * channels, channels):
            r, g, b = row[x], row[x + 1], row[x + 2]
            if is_lit(r, g, b):
                lit += 1
                blue += b >= r and b >= g
    return lit / (width * height), blue / lit if lit else 0.0


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def serve(site):
    handler = functools.partial(QuietHandler, directory=site)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server, f"http://127.0.0.1:{server.server_address[1]}/"


def check(condition, what, failures):
    print(("ok   " if condition else "FAIL ") + what)
    if not condition:
        failures.append(what)


def native_picture(wisps, size, clock, pid, frames, scratch, tick=20):
    """The native headless picture of the same arguments, as RGB bytes."""
    path = os.path.join(scratch, f"native-{size}-{frames}.png")
    subprocess.run([wisps, "--headless", "--size", size, "--clock", clock, "--pid", str(pid),
                    "--tick", str(tick), "--frames", str(frames), "--png", path],
                   check=True, capture_output=True)
    with open(path, "rb") as file:
        return rgb_bytes(decode_png(file.read()))


def describe(means, lit):
    return "mean " + "/".join(f"{m:.2f}" for m in means) + f", lit {100 * lit:.1f}%"


def compare_pixels(browser, base, wisps, size, frames, scratch, failures):
    """The deterministic page's last frame against the native PNG of the
    same arguments, as a person sees them: the rasterizers round apart, so
    the figures get a tolerance, not the bits."""
    clock, pid = "1766000000.000", 1
    width, height = (int(n) for n in size.split("x"))
    native = native_picture(wisps, size, clock, pid, frames, scratch)
    page = browser.open_page(width, height)
    browser.send("Page.navigate", {"url": f"{base}index.html?size={size}&clock={clock}&pid={pid}"
                                          f"&tick=20&frames={frames}"}, session=page)
    if not browser.wait_for(page, "window.wispsDigest || ''", 120):
        check(False, f"{size}, {frames} frames: the page finished its run", failures)
        return
    shape = browser.read_canvas(page)
    browser.close_page(page)
    if shape[:2] != (width, height):
        check(False, f"{size}: the canvas is {shape[0]}x{shape[1]}", failures)
        return
    drawn = shape[2]
    (page_means, page_lit), (native_means, native_lit) = figures(drawn), figures(native)
    difference = mean_difference(drawn, native)
    close = all(abs(p - n) <= 0.05 * n for p, n in zip(page_means, native_means))
    close = close and abs(page_lit - native_lit) <= 0.10 * native_lit and difference < 2.0
    check(close, f"{size}, {frames} frames: page {describe(page_means, page_lit)}; native "
                 f"{describe(native_means, native_lit)}; mean difference {difference:.2f}", failures)


LIVE_SIZE = (960, 540)
# Native runs of the live page's size, each from its own clock and process
# id: what the live page's seed may give.
def native_seeds(count):
    return [(f"{1766000000 + 7919 * k}.{37 * k % 1000:03d}", 100 + 31 * k) for k in range(count)]


NATIVE_SEEDS = native_seeds(6)
# A second or two of smoke varies more from seed to seed than five seconds
# do: 40 seeds after 49 ticks spread brightness over 5-14, where six gave
# 6-11, and after 101 ticks lit over 8-20 %, where six gave 11-16 %.
SHORT_RUN_SEEDS = native_seeds(24)
# The pages judged so are smaller than the live one, so that 24 native runs
# cost little.
SHORT_RUN_SIZE = (480, 270)


def compare_live(wisps, live, elapsed_ms, ticks, scratch, failures, what="live page", seeds=NATIVE_SEEDS,
                 shape=LIVE_SIZE):
    """The live page's lit share and brightness (the sum of the channel
    means) inside the span of the native runs of as many ticks in the same
    saver time (a busy machine gives the page fewer), widened for the seeds
    not drawn: by a fifth upwards, and by two fifths downwards, since a busy
    machine's uneven ticks give less light than even ones of the same mean
    (a frame's brightness grows as its interval to the power 0.75). A
    broken picture is far outside: the self-calling layer drew lit 1 % and
    brightness 3 against 13-26 % and 20-34."""
    frames = max(1, ticks)
    tick = max(1, round(elapsed_ms / frames))
    size = "x".join(str(n) for n in shape)
    native = []
    for clock, pid in seeds:
        means, lit = figures(native_picture(wisps, size, clock, pid, frames, scratch, tick))
        native.append((lit, sum(means)))
    means, lit = figures(live)
    bright = sum(means)
    lits, brights = [n[0] for n in native], [n[1] for n in native]
    inside = (0.6 * min(lits) <= lit <= 1.2 * max(lits) and
              0.6 * min(brights) <= bright <= 1.2 * max(brights))
    blue = means[2] >= means[0] and means[2] >= means[1]
    check(inside and blue,
          f"{what} after {elapsed_ms / 1000:.1f} s, {ticks} ticks: {describe(means, lit)}, "
          f"brightness {bright:.1f}; native, {frames} ticks of {tick} ms: lit "
          f"{100 * min(lits):.1f}-{100 * max(lits):.1f}%, brightness {min(brights):.1f}-{max(brights):.1f}",
          failures)


LOSE_CONTEXT = """(() => {
  var gl = document.getElementById('canvas').getContext('webgl');
  window.wispsLoser = gl.getExtension('WEBGL_lose_context');
  window.wispsLoser.loseContext();
  return true;
})()"""
# What the page shows while its context is lost and not given back: the
# canvas not white (a channel above 240 on a tenth of the page would be),
# the one line said.
PAGE_STATE = """(() => {
  var message = document.getElementById('message');
  return {title: document.title, message: message && !message.hidden ? message.textContent : '',
          frames: window.wispsFrames || 0, digest: window.wispsDigest || '',
          saver: window.wispsSaverSize || '', since: window.wispsSaverSince || 0,
          fixed: document.getElementById('canvas').className === 'fixed',
          canvasWidth: document.getElementById('canvas').getBoundingClientRect().width,
          windowWidth: window.innerWidth};
})()"""


def white_share(picture):
    width, height, channels, rows = picture
    white = sum(1 for row in rows for x in range(0, width * channels, channels)
                if min(row[x], row[x + 1], row[x + 2]) > 240)
    return white / (width * height)


def check_context_restored(browser, base, wisps, scratch, failures):
    """A context lost and given back: the page prevents the loss's default,
    draws nothing meanwhile, and within a second of the restore the smoke is
    back, as lit as native runs of as many ticks, with nothing in the
    console (a page that kept its old GL objects got hundreds of warnings
    and stayed black)."""
    page = browser.open_page(*SHORT_RUN_SIZE)
    browser.send("Page.navigate", {"url": base + "index.html"}, session=page)
    browser.wait_for(page, "window.wispsSaverSize || ''", 30)
    time.sleep(1)
    since = len(browser.events)
    browser.evaluate(page, LOSE_CONTEXT)
    browser.settle(0.3)
    before = browser.evaluate(page, PAGE_STATE)["frames"]
    browser.settle(0.5)
    during = browser.evaluate(page, PAGE_STATE)["frames"] - before
    check(during == 0, f"a lost context: no frame drawn in half a second ({during})", failures)
    restored_at = browser.evaluate(page, "window.wispsLoser.restoreContext(), performance.now()")
    browser.settle(1.0)
    since_restore = browser.evaluate(page, f"window.wispsSaverSince - {restored_at}")
    live, elapsed, ticks = browser.read_live(page)
    check(since_restore >= 0, f"restored: the saver made again after the restore ({since_restore:.0f} ms)",
          failures)
    compare_live(wisps, live, elapsed, ticks, scratch, failures, "restored context", SHORT_RUN_SEEDS,
                 SHORT_RUN_SIZE)
    browser.settle(0.3)
    problems = browser.problems(page, since)
    check(not problems, f"restored: a quiet console ({len(problems)}): " + "; ".join(problems[:3]), failures)
    browser.close_page(page)


def check_lost_resized(browser, base, failures):
    """A context lost for good, then the window resized: no white canvas
    (a lost canvas given a new size is painted white with the browser's
    sad face), nothing drawn, and one line saying so."""
    page = browser.open_page(640, 360)
    browser.send("Page.navigate", {"url": base + "index.html"}, session=page)
    browser.wait_for(page, "window.wispsSaverSize || ''", 30)
    time.sleep(0.5)
    browser.evaluate(page, LOSE_CONTEXT)
    browser.settle(0.3)
    frames = browser.evaluate(page, PAGE_STATE)["frames"]
    browser.resize(page, 800, 450)
    browser.settle(1.5)
    state = browser.evaluate(page, PAGE_STATE)
    white = white_share(browser.screenshot(page))
    check(white < 0.1, f"lost, then resized: {100 * white:.0f} % of the page white", failures)
    check(state["frames"] == frames, f"lost: nothing drawn ({state['frames'] - frames} frames)", failures)
    said = state["message"]
    check("WebGL" in said and state["title"] == said,
          f"lost for good: the page says so in one line and its title ('{said}')", failures)
    browser.close_page(page)


def check_fps(browser, base, failures):
    """?fps=10 draws ten frames a second, within 10 %; ?fps=0 is refused in
    one line, as the command line's --fps 0."""
    page = browser.open_page(640, 360)
    browser.send("Page.navigate", {"url": base + "index.html?fps=10"}, session=page)
    browser.wait_for(page, "window.wispsSaverSize || ''", 30)
    browser.settle(0.5)
    before = browser.evaluate(page, PAGE_STATE)["frames"]
    browser.settle(3.0)
    rate = (browser.evaluate(page, PAGE_STATE)["frames"] - before) / 3.0
    check(9.0 <= rate <= 11.0, f"?fps=10: {rate:.1f} frames a second", failures)
    browser.send("Page.navigate", {"url": base + "index.html?fps=0"}, session=page)
    said = browser.wait_for(page, "document.getElementById('message').textContent || ''", 10) or ""
    check(said.endswith("fps: expected frames a second 1..240, got '0'"), f"?fps=0: the page says '{said}'",
          failures)
    browser.close_page(page)


def check_from_file(browser, site, wisps, scratch, failures):
    """The page opened from a file, as a downloaded site or a wallpaper tool
    opens it: smoke (its WebAssembly needs no fetch); and a copy missing its
    script says in a line how to serve it, never a silent black page."""
    page = browser.open_page(*SHORT_RUN_SIZE)
    browser.send("Page.navigate", {"url": "file://" + os.path.abspath(site) + "/index.html"}, session=page)
    started = browser.wait_for(page, "window.wispsSaverSize || document.getElementById('message')"
                                     ".textContent || ''", 30)
    state = browser.evaluate(page, PAGE_STATE)
    if state["message"] or not started:
        check("scripts/serve-web" in state["message"],
              f"from a file: no smoke, and the page says '{state['message']}'", failures)
    else:
        time.sleep(2)
        live, elapsed, ticks = browser.read_live(page)
        compare_live(wisps, live, elapsed, ticks, scratch, failures, "from a file",
                     SHORT_RUN_SEEDS, SHORT_RUN_SIZE)
    browser.close_page(page)

    broken = os.path.join(scratch, "no-script")
    shutil.copytree(site, broken)
    os.remove(os.path.join(broken, "wisps.js"))
    page = browser.open_page(640, 360)
    browser.send("Page.navigate", {"url": "file://" + broken + "/index.html"}, session=page)
    said = browser.wait_for(page, "document.getElementById('message').textContent || ''", 10) or ""
    state = browser.evaluate(page, PAGE_STATE)
    check("scripts/serve-web" in said and state["title"] == said,
          f"from a file, without its script: the page says '{said}'", failures)
    browser.close_page(page)


D_RUN = "size=320x180&clock=1766000000.123&pid=7&tick=20&frames=120"
# Each alone, and in the run above in place of its own value.
BAD_SETTINGS = [("size", "0x0"), ("size", "99999x99999"), ("frames", "-1"), ("clock", "abc"),
                ("tick", "0"), ("pid", "18446744073709551616"), ("frames", "99999999999")]


# Loses the context once in the tab, from a page timer as the browser would,
# when the run has drawn 30 frames: however fast the machine runs, the
# run is then part way.
LOSE_AT_TICK_30 = """if (!sessionStorage.getItem('wispsLostOnce')) {
  let frames;
  Object.defineProperty(window, 'wispsFrames', { configurable: true,
    get() { return frames; },
    set(value) {
      frames = value;
      if (value !== 30) return;
      sessionStorage.setItem('wispsLostOnce', '1');
      setTimeout(() => {
        window.wispsLostAt = [frames, window.wispsDigest || ''];
        var gl = document.getElementById('canvas').getContext('webgl');
        window.wispsLoser = gl.getExtension('WEBGL_lose_context');
        window.wispsLoser.loseContext();
      }, 0);
    } });
}"""


def check_virtual_run_restored(browser, base, wisps, failures):
    """A virtual-clock run whose context is lost part way: it stops while
    lost; given back, the run starts again from its first tick and its
    digest is still the native one (not the digest of half a run, nor none)."""
    args = {"size": "960x540", "clock": "1766000000.500", "pid": "3", "tick": "20", "frames": "300"}
    native = subprocess.run([wisps, "--headless", "--png", "/dev/null", "--digest"] +
                            [w for k, v in args.items() for w in ("--" + k, v)],
                            check=True, capture_output=True, text=True).stdout.strip()
    page = browser.open_page(960, 540)
    browser.send("Page.addScriptToEvaluateOnNewDocument", {"source": LOSE_AT_TICK_30}, session=page)
    browser.send("Page.navigate", {"url": base + "index.html?" + "&".join(f"{k}={v}" for k, v in args.items())},
                 session=page)
    lost_at = browser.wait_for(page, "window.wispsLostAt || ''", 60) or [0, "never lost"]
    browser.settle(0.2)
    frames = browser.evaluate(page, "window.wispsFrames")
    browser.settle(0.3)
    still = browser.evaluate(page, "window.wispsFrames")
    try:
        browser.evaluate(page, "window.wispsLoser.restoreContext()")
    except RuntimeError as error:  # the reload it starts may beat the answer
        if not any(going in str(error) for going in browser.PAGE_GOING):
            raise
    digest = browser.wait_for(page, "window.wispsDigest || ''", 120)
    check(not lost_at[1] and frames == still < 300 and digest == native,
          f"a virtual run lost after {lost_at[0]} ticks ({frames}, then {still} while lost): {digest}, "
          f"native {native}", failures)
    browser.close_page(page)


HUGE = 8000
# The pages of this check draw alike, frame for frame: the wall clock stands
# still at one moment and the page's stand-in for a process id is 7, so the
# seed is one; the monotonic clock, which the saver's steps and the wait
# after a resize go by, moves 20 ms with each frame drawn; the window grows
# from the live page's size to SIZE as the page sees it at the 10th frame; and where the lit pixels
# of the drawing buffer are on average (every fourth pixel of every fourth
# row, as shares from the top left) is taken at the 25th frame of the saver
# made at the new size, as that frame is drawn.
SAME_FRAMES = """Date.now = () => 1766000000123;
crypto.getRandomValues = (values) => { values.fill(7); return values; };
(() => {
  const size = SIZE, first = [FIRST_WIDTH, FIRST_HEIGHT];
  let now = 0, frames = 0;
  performance.now = () => now;
  for (const [name, side] of [['innerWidth', 0], ['innerHeight', 1]])
    Object.defineProperty(window, name, { configurable: true, get: () => frames >= 10 ? size : first[side] });
  const centre = () => {
    const gl = document.getElementById('canvas').getContext('webgl');
    const width = gl.drawingBufferWidth, height = gl.drawingBufferHeight;
    const pixels = new Uint8Array(width * height * 4);
    gl.readPixels(0, 0, width, height, gl.RGBA, gl.UNSIGNED_BYTE, pixels);
    let across = 0, up = 0, lit = 0, all = 0;
    for (let y = 0; y < height; y += 4)
      for (let x = 0; x < width; x += 4) {
        const at = (y * width + x) * 4;
        all += 1;
        if (pixels[at] + pixels[at + 1] + pixels[at + 2] > LIT) { across += x; up += y; lit += 1; }
      }
    return {saver: window.wispsSaverSize, buffer: width + 'x' + height, lit: lit / all,
            across: lit ? across / lit / width : 0, down: lit ? 1 - (up / lit + 1) / height : 0};
  };
  Object.defineProperty(window, 'wispsFrames', { configurable: true, get: () => frames,
    set(value) {
      frames = value;
      now += 20;
      if (frames >= 10 && window.wispsTicks === 25 && !window.wispsCentre) window.wispsCentre = centre();
    } });
})();"""


def resized_page(browser, base, size):
    """A page opened at the live page's size and grown to `size`: where its
    smoke is at the 25th frame after (see SAME_FRAMES)."""
    page = browser.open_page(size, size)  # laid out at `size`; its script sees it grow at frame 10
    script = (SAME_FRAMES.replace("FIRST_WIDTH", str(LIVE_SIZE[0])).replace("FIRST_HEIGHT", str(LIVE_SIZE[1]))
              .replace("SIZE", str(size)).replace("LIT", str(LIT_CHANNEL_SUM)))
    browser.send("Page.addScriptToEvaluateOnNewDocument", {"source": script}, session=page)
    browser.send("Page.navigate", {"url": base + "index.html"}, session=page)
    browser.bring_to_front(page)
    centre = browser.wait_for(page, "window.wispsCentre", 90) or {}
    browser.close_page(page)
    print(f"grown to {size}x{size}: saver {centre.get('saver')}, drawing buffer {centre.get('buffer')}: "
          f"smoke's centre at x {centre.get('across', 0):.3f}, y {centre.get('down', 0):.3f}, "
          f"{100 * centre.get('lit', 0):.1f} % lit")
    return centre


def check_past_largest_buffer(browser, base, failures):
    """A page grown to 8000x8000 pixels, past the largest drawing buffer
    Chromium gives a canvas made larger (5760x5760): the saver is made at the
    buffer's size, and its picture, which the page shows scaled to fit, has
    its smoke where a page drawing the same frames grown within the limit
    has it (the smoke's place, as a share of the picture, is the same at any
    size; made at the canvas's size, it was cut off, its centre at x 0.68,
    y 0.41)."""
    huge, within = resized_page(browser, base, HUGE), resized_page(browser, base, 2000)
    if not huge or not within:
        check(False, f"the pages grown to {HUGE}x{HUGE} and 2000x2000 drew 25 frames", failures)
        return
    check(huge["buffer"] != f"{HUGE}x{HUGE}", f"{HUGE}x{HUGE} is past the largest drawing buffer "
                                              f"({huge['buffer']})", failures)
    check(huge["saver"] == huge["buffer"], f"at {HUGE}x{HUGE} the saver is made at the drawing buffer's size: "
                                           f"{huge['saver']}, the buffer {huge['buffer']}", failures)
    away = ((huge["across"] - within["across"]) ** 2 + (huge["down"] - within["down"]) ** 2) ** 0.5
    check(huge["lit"] > 0.01 and away < 0.02,
          f"at {HUGE}x{HUGE} the smoke is where it is at 2000x2000: {away:.3f} apart", failures)


def check_bad_settings(browser, base, wisps, failures):
    """A bad value in the address: the page says what `wisps --headless`
    says of it, in the title, on the page and in the console; nothing runs
    and no digest comes; the canvas is laid out as the window, not fixed at
    a size (at a device pixel ratio of 2, a fixed canvas of the window's
    pixels is twice the window)."""
    page = browser.open_page(640, 360)
    browser.resize(page, 640, 360, 2)
    for name, value in BAD_SETTINGS:
        said = subprocess.run([wisps, "--headless", "--" + name, value, "--png", "/dev/null"],
                              capture_output=True, text=True)
        expected = "Wisps: " + said.stderr.strip().removeprefix("wisps: --")
        for query in (f"{name}={value}",
                      "&".join(f"{name}={value}" if p.startswith(name + "=") else p for p in D_RUN.split("&"))):
            since = len(browser.events)
            browser.send("Page.navigate", {"url": base + "index.html?" + query}, session=page)
            browser.wait_for(page, "document.title !== 'Wisps' ? document.title : ''", 10)
            browser.settle(0.5)
            state = browser.evaluate(page, PAGE_STATE)
            logged = [line for line in browser.console(page, since) if line == "wisps: " + expected[7:]]
            ran = state["frames"] or state["digest"] or state["saver"]
            check(said.returncode == 2 and state["title"] == expected and state["message"] == expected and
                  logged and not ran and not state["fixed"] and state["canvasWidth"] == state["windowWidth"],
                  f"?{query}: '{state['title']}', on the page '{state['message']}', "
                  f"{'in' if logged else 'not in'} the console; frames {state['frames']}, "
                  f"digest '{state['digest']}', canvas {state['canvasWidth']:.0f} wide in "
                  f"{state['windowWidth']}", failures)
    browser.close_page(page)


def write_png(path, width, height, rgb):
    """An 8-bit RGB PNG, written whole or not at all."""
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    stride = width * 3
    raw = b"".join(b"\0" + rgb[y * stride:(y + 1) * stride] for y in range(height))
    data = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))
    with open(path + ".part", "wb") as file:
        file.write(data)
    os.replace(path + ".part", path)


def main():
    arguments = sys.argv[1:]
    picture_path = None
    if len(arguments) == 4 and arguments[2] == "--picture":
        picture_path = arguments[3]
    elif len(arguments) != 2:
        sys.exit(__doc__.strip().splitlines()[-1])
    site, wisps = arguments[0], arguments[1]
    server, base = serve(site)
    browser = Browser()
    scratch = tempfile.mkdtemp(prefix="wisps-browser-")
    failures = []
    try:
        # (a) the same bits as the native build
        query = "size=320x180&clock=1766000000.123&pid=7&tick=20&frames=120"
        native = subprocess.run([wisps, "--headless", "--size", "320x180", "--clock", "1766000000.123",
                                 "--pid", "7", "--tick", "20", "--frames", "120", "--png", "/dev/null",
                                 "--digest"], check=True, capture_output=True, text=True).stdout.strip()
        page = browser.open_page(320, 180)
        browser.send("Page.navigate", {"url": base + "index.html?" + query}, session=page)
        digest = browser.wait_for(page, "window.wispsDigest || ''", 60)
        check(digest == native, f"deterministic digest {digest} equals the native {native}", failures)
        if not digest:
            # A page that never ran (a script error at start) would only
            # time every later check out: say why, and stop.
            sys.exit("browser check: the page gave no digest; it logged: " +
                     ("; ".join(browser.problems()[:5]) or "nothing"))

        # (b) the same picture as the native build, give or take rounding
        for size in ("960x540", "400x300"):
            for frames in (20, 300):
                compare_pixels(browser, base, wisps, size, frames, scratch, failures)

        # The same run twice, with and without the kept buffer: only the
        # kept one has the trails of earlier frames.
        def final_picture(extra):
            trail = browser.open_page(320, 180)
            browser.send("Page.navigate", {"url": base + "index.html?" + query + extra}, session=trail)
            browser.wait_for(trail, "window.wispsDigest || ''", 60)
            time.sleep(0.3)
            return colours(browser.screenshot(trail))[0]

        lit_kept, lit_cleared = final_picture(""), final_picture("&preserve=0")
        check(lit_kept > 1.25 * lit_cleared,
              f"trails: lit {lit_kept:.3f} kept against {lit_cleared:.3f} without the kept buffer", failures)

        # (c) the live page, on the browser's clock and its own seed, as
        # bright and as full as native runs of that size after that time
        session = browser.open_page(*LIVE_SIZE)
        browser.send("Page.navigate", {"url": base + "index.html"}, session=session)
        browser.wait_for(session, "window.wispsSaverSize || ''", 30)
        time.sleep(5)
        live, elapsed, ticks = browser.read_live(session)
        shot = browser.screenshot(session) if picture_path else None
        compare_live(wisps, live, elapsed, ticks, scratch, failures)

        # (d) a resize makes the saver again at the new size (the tab in
        # front: a background tab draws nothing, so makes nothing again)
        browser.bring_to_front(session)
        browser.resize(session, 400, 300)
        size = browser.wait_for(session, "window.wispsSaverSize === '400x300' ? 'yes' : ''", 5)
        check(size == "yes", "a resize to 400x300 makes the saver again at that size", failures)

        # (l) past the largest drawing buffer
        check_past_largest_buffer(browser, base, failures)

        # (e) quiet
        problems = browser.problems()
        check(not problems, "no errors or warnings from the page: " + "; ".join(problems[:5]), failures)

        # (g) to (k): a lost context given back, one lost for good and
        # resized, a virtual run lost part way, the page from a file, bad
        # settings in the address
        check_context_restored(browser, base, wisps, scratch, failures)
        check_lost_resized(browser, base, failures)
        check_virtual_run_restored(browser, base, wisps, failures)
        check_from_file(browser, site, wisps, scratch, failures)
        check_fps(browser, base, failures)
        check_bad_settings(browser, base, wisps, failures)

        # (f) a background tab costs nothing; shown again, it draws at once
        browser.close_pages()
        shown = browser.open_page(1280, 720)
        browser.send("Page.navigate", {"url": base + "index.html"}, session=shown)
        browser.wait_for(shown, "window.wispsSaverSize || ''", 30)
        time.sleep(1)
        seen = cpu_over(browser, 5)
        # The saver is its page's renderer (the busiest while seen) and the
        # GPU process that draws for it; the rest of Chromium is the
        # browser's own work (the new tab in front, its housekeeping), which
        # a busy machine spreads over the seconds that follow.
        saver = max((p for p, (_, kind) in seen.items() if kind == "renderer"), key=lambda p: seen[p][0])
        ours = lambda times: sum(used for p, (used, kind) in times.items() if p == saver or kind == "gpu-process")
        visible = ours(seen)
        # The tab in front is another one: the saver's page is hidden.
        browser.send("Target.createTarget", {"url": "about:blank"})
        # What the GPU process still had to draw of the frames made while
        # seen (a busy machine leaves it behind), and the new tab in front,
        # settle first: at most 5 s, until half a second costs next to nothing.
        for _ in range(10):
            if ours(cpu_over(browser, 0.5)) < 0.05:
                break
        frames = browser.evaluate(shown, "window.wispsFrames")
        unseen = cpu_over(browser, 5)
        hidden = ours(unseen)
        frames = browser.evaluate(shown, "window.wispsFrames") - frames
        print(f"background tab, all of Chromium: seen {sum(u for u, _ in seen.values()):.3f} s of CPU "
              f"per 5 s, hidden {sum(u for u, _ in unseen.values()):.3f} s")
        print(f"background tab, its renderer and the GPU process: visible {visible:.3f} s of CPU "
              f"per 5 s, hidden {hidden:.3f} s ({100 * hidden / visible:.2f} %), {frames} frames drawn hidden")
        check(frames == 0, f"a background tab draws nothing ({frames} frames in 5 s)", failures)
        check(hidden <= 0.02 * visible,
              f"a background tab costs {hidden:.3f} s of CPU per 5 s, at most 2 % of {visible:.3f} s",
              failures)
        # When the page hears it is shown (a listener before the saver's),
        # and when the next frame comes.
        browser.evaluate(shown, """
            window.addEventListener('visibilitychange', () => {
              if (!document.hidden && window.wispsShownAt === undefined) window.wispsShownAt = performance.now();
            }, true);
            (() => {
              let frames = window.wispsFrames;
              Object.defineProperty(window, 'wispsFrames', { configurable: true,
                get() { return frames; },
                set(value) {
                  frames = value;
                  if (window.wispsShownAt !== undefined && window.wispsFirstFrameAt === undefined)
                    window.wispsFirstFrameAt = performance.now();
                } });
            })();""")
        browser.bring_to_front(shown)
        waited = browser.wait_for(shown, "window.wispsFirstFrameAt !== undefined ? "
                                  "window.wispsFirstFrameAt - window.wispsShownAt + 1 : 0", 5)
        waited = waited - 1 if waited else None
        print(f"shown again: first frame after {waited} ms")
        check(waited is not None and waited <= 100,
              f"shown again, the first frame comes within 100 ms ({waited} ms)", failures)
    finally:
        browser.close()
        server.shutdown()
        shutil.rmtree(scratch, ignore_errors=True)
    if failures:
        sys.exit(f"browser check: {len(failures)} failed" + (", no picture written" if picture_path else ""))
    if picture_path:
        write_png(picture_path, *LIVE_SIZE, rgb_bytes(shot))
        print(f"wrote {picture_path}")


main()
