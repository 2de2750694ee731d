#!/usr/bin/python3
"""The browser build in headless Chromium.

Serves build-web/dist on 127.0.0.1, loads the page, waits for the game's ready message, takes
screenshots of the menu and of a run started by a click at the start button, checks the tunnel and
the HUD are drawn, lets the run end, reloads and checks the record is still there.

usage: browser_test.py DIST [SHOT_DIR]    (KESTRUNE_WEB_WINDOW=W,H sets the browser's window size)
Exits 77 (skipped) when the web build, Chromium or the DevTools client is missing.
Prints the figures it measured (page size, time to the first frame, frame times).
"""
import base64
import functools
import gzip
import http.server
import json
import os
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request
import zlib

SKIP = 77
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "web"))
import serve  # noqa: E402  the page's own loopback server


class Site(serve.Handler):
    """The page, with the site's settings beside it pointing the online services back at this
    server, which accepts every gift code as the services would."""

    redeemed = []

    def do_GET(self):
        if self.path.split("?")[0] != "/config.toml":
            return super().do_GET()
        base = f"http://127.0.0.1:{self.server.server_address[1]}"
        text = "[services]\n" + "".join(f'{r} = "{base}/{r}/"\n' for r in ("east", "north", "west", "south"))
        text += '[network]\nreachable = "yes"\n[host]\nmarket = "oppo"\n'
        self.reply(200, "text/plain", text)

    def do_POST(self):
        body = self.rfile.read(int(self.headers.get("Content-Length", 0))).decode()
        if not self.path.endswith("/v1/validatecode/"):
            return self.reply(404, "application/json", '{"status": "404", "message": "no such service"}')
        Site.redeemed.append(json.loads(body))
        self.reply(200, "application/json", json.dumps({"status": "0", "message": "恭喜，兑换成功"}))

    def reply(self, status, kind, text):
        data = text.encode()
        self.send_response(status)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)


def skip(why):
    print(f"SKIPPED: {why}")
    sys.exit(SKIP)


def fail(why):
    print(f"FAILED: {why}")
    sys.exit(1)


# --- PNG ---------------------------------------------------------------------------------------

class Picture:
    """An 8-bit RGB(A) PNG, decoded with the standard library (what Chromium's screenshots are)."""

    def __init__(self, data):
        assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
        pos, chunks, header = 8, [], None
        while pos < len(data):
            length, kind = struct.unpack(">I4s", data[pos:pos + 8])
            body = data[pos + 8:pos + 8 + length]
            if kind == b"IHDR":
                header = struct.unpack(">IIBBBBB", body)
            elif kind == b"IDAT":
                chunks.append(body)
            pos += 12 + length
        self.width, self.height, depth, colour, _, _, interlace = header
        assert depth == 8 and colour in (2, 6) and interlace == 0, f"unsupported PNG {header}"
        self.channels = 3 if colour == 2 else 4
        raw = zlib.decompress(b"".join(chunks))
        stride = self.width * self.channels
        rows, previous = [], bytearray(stride)
        bpp = self.channels
        for y in range(self.height):
            start = y * (stride + 1)
            kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
            for i in range(stride):
                a = line[i - bpp] if i >= bpp else 0
                b = previous[i]
                c = previous[i - bpp] if i >= bpp else 0
                if kind == 1:
                    line[i] = (line[i] + a) & 255
                elif kind == 2:
                    line[i] = (line[i] + b) & 255
                elif kind == 3:
                    line[i] = (line[i] + (a + b) // 2) & 255
                elif kind == 4:
                    p = a + b - c
                    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                    line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
            rows.append(bytes(line))
            previous = line
        self.rows = rows

    def luma(self, x, y):
        row, i = self.rows[y], x * self.channels
        return (0.2126 * row[i] + 0.7152 * row[i + 1] + 0.0722 * row[i + 2]) / 255.0

    def region_lumas(self, x0, y0, x1, y1, step=2):
        x0, y0 = max(0, x0), max(0, y0)
        x1, y1 = min(self.width, x1), min(self.height, y1)
        return [self.luma(x, y) for y in range(y0, y1, step) for x in range(x0, x1, step)]

    def bright_share(self, threshold):
        values = self.region_lumas(0, 0, self.width, self.height)
        return sum(1 for v in values if v > threshold) / len(values)

    def luma_deviation(self):
        values = self.region_lumas(0, 0, self.width, self.height)
        mean = sum(values) / len(values)
        return (sum((v - mean) ** 2 for v in values) / len(values)) ** 0.5

    def rgb(self, x, y):
        row, i = self.rows[y], x * self.channels
        return row[i] / 255.0, row[i + 1] / 255.0, row[i + 2] / 255.0

    def count_colour(self, box, colour, tolerance):
        x0, y0, x1, y1 = box
        return sum(1 for y in range(y0, y1) for x in range(x0, x1)
                   if all(abs(p - q) <= tolerance for p, q in zip(self.rgb(x, y), colour)))

    def difference(self, other, box):
        """Mean absolute difference per channel over `box`."""
        x0, y0, x1, y1 = box
        total, n = 0.0, 0
        for y in range(y0, y1, 2):
            for x in range(x0, x1, 2):
                total += sum(abs(p - q) for p, q in zip(self.rgb(x, y), other.rgb(x, y)))
                n += 3
        return total / max(1, n)


# --- Chromium through the DevTools protocol ----------------------------------------------------

class Page:
    def __init__(self, websocket_module, url):
        self.ws = websocket_module.create_connection(url, timeout=60, suppress_origin=True)
        self.next_id = 0
        self.console = []

    def call(self, method, **params):
        self.next_id += 1
        ident = self.next_id
        self.ws.send(json.dumps({"id": ident, "method": method, "params": params}))
        while True:
            message = json.loads(self.ws.recv())
            if message.get("id") == ident:
                if "error" in message:
                    raise RuntimeError(f"{method}: {message['error']}")
                return message.get("result", {})
            self._event(message)

    def _event(self, message):
        if message.get("method") == "Runtime.consoleAPICalled":
            args = message["params"].get("args", [])
            self.console.append(" ".join(str(a.get("value", a.get("description", ""))) for a in args))
        elif message.get("method") == "Runtime.exceptionThrown":
            self.console.append("exception: " + json.dumps(message["params"]["exceptionDetails"])[:500])

    def evaluate(self, expression):
        result = self.call("Runtime.evaluate", expression=expression, returnByValue=True, awaitPromise=True)
        if "exceptionDetails" in result:
            raise RuntimeError(f"{expression}: {result['exceptionDetails']}")
        return result["result"].get("value")

    def command(self, line):
        return self.evaluate(f"Module.kestruneCommand({json.dumps(line)})")

    def wait_for(self, expression, seconds, what):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            try:
                value = self.evaluate(expression)
            except RuntimeError:
                value = None
            if value:
                return value
            time.sleep(0.2)
        fail(f"{what} did not happen within {seconds} s; the page said:\n  " + "\n  ".join(self.console[-30:]))

    def screenshot(self, path):
        """The PNG's bytes, also written to `path` (decoding takes seconds: do it when nothing races)."""
        data = base64.b64decode(self.call("Page.captureScreenshot", format="png")["data"])
        with open(path, "wb") as f:
            f.write(data)
        return data

    def click(self, x, y):
        for kind in ("mousePressed", "mouseReleased"):
            self.call("Input.dispatchMouseEvent", type=kind, x=x, y=y, button="left", clickCount=1)


# The page's visibility as a browser reports it when the player switches tabs (a headless browser
# never hides its only tab).
HIDE_TAB = """
  Object.defineProperty(document, 'hidden', {value: HIDDEN, configurable: true});
  Object.defineProperty(document, 'visibilityState', {value: 'STATE', configurable: true});
  document.dispatchEvent(new Event('visibilitychange'));
"""


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def find_chromium():
    for name in ("chromium", "chromium-browser", "google-chrome"):
        path = shutil.which(name)
        if path:
            return path
    return None


def page_sizes(dist):
    sizes = {}
    for name in ("index.wasm", "index.js", "index.data", "index.html", "host.js"):
        with open(os.path.join(dist, name), "rb") as f:
            data = f.read()
        sizes[name] = (len(data), len(gzip.compress(data, 9)))
    return sizes


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    dist = sys.argv[1]
    shots = sys.argv[2] if len(sys.argv) > 2 else tempfile.mkdtemp(prefix="kestrune-web-")
    if not os.path.isfile(os.path.join(dist, "index.html")):
        skip(f"no browser build in {dist}; make one with scripts/web build")
    chromium = find_chromium()
    if not chromium:
        skip("Chromium is not installed (scripts/web-setup installs it)")
    try:
        import websocket
    except ImportError:
        skip("the DevTools client python3-websocket is not installed (scripts/web-setup installs it)")

    os.makedirs(shots, exist_ok=True)
    profile = tempfile.mkdtemp(prefix="kestrune-chromium-")
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(Site, directory=dist))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    address = f"http://127.0.0.1:{server.server_address[1]}/"
    devtools_port = free_port()
    browser = subprocess.Popen(
        [chromium, "--headless=new", "--no-sandbox", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
         f"--window-size={os.environ.get('KESTRUNE_WEB_WINDOW', '540,960')}", f"--remote-debugging-port={devtools_port}", "--remote-debugging-address=127.0.0.1",
         f"--user-data-dir={profile}", "--no-first-run", "--no-default-browser-check", "--disable-extensions",
         "--disable-background-networking", "--disable-component-update", "--disable-sync",
         "--autoplay-policy=no-user-gesture-required", "about:blank"],
        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
    try:
        run(websocket, address, devtools_port, shots, dist)
    finally:
        os.killpg(browser.pid, signal.SIGTERM)
        browser.wait(timeout=30)
        server.shutdown()
        server.server_close()
        shutil.rmtree(profile, ignore_errors=True)


def targets(port):
    with urllib.request.urlopen(f"http://127.0.0.1:{port}/json/list", timeout=5) as reply:
        return json.load(reply)


def run(websocket, address, devtools_port, shots, dist):
    deadline = time.monotonic() + 30
    pages = []
    while time.monotonic() < deadline and not pages:
        try:
            pages = [t for t in targets(devtools_port) if t.get("type") == "page"]
        except OSError:
            time.sleep(0.2)
    if not pages:
        fail("Chromium's DevTools did not come up")
    page = Page(websocket, pages[0]["webSocketDebuggerUrl"])
    page.call("Runtime.enable")
    page.call("Page.enable")

    started = time.monotonic()
    page.call("Page.navigate", url=address)
    page.wait_for("typeof Module !== 'undefined' && Module.kestruneFirstFrameMs !== undefined", 120, "the game's ready message")
    first_frame_ms = page.evaluate("Module.kestruneFirstFrameMs")
    load_seconds = time.monotonic() - started
    if not any("kestrune: ready" in line for line in page.console):
        fail("no ready message on the page's console: " + repr(page.console[-10:]))
    if page.command("snapshot").get("state") != "InMenus":
        fail("the game did not start in its menus")
    time.sleep(2.5)  # the menu fades in
    menu = Picture(page.screenshot(os.path.join(shots, "menu.png")))

    # The page's canvas in CSS pixels against the game's window pixels.
    canvas = page.evaluate("(() => { const r = Module.canvas.getBoundingClientRect();"
                           " return [r.left, r.top, r.width, r.height, Module.canvas.width, Module.canvas.height]; })()")
    left, top, css_w, css_h, px_w, px_h = canvas
    scale_x, scale_y = css_w / px_w, css_h / px_h
    shot_scale_x, shot_scale_y = menu.width / css_w, menu.height / css_h

    # A UI element's rectangle (window pixels, x0 y0 x1 y1 from the top left) in the screenshot,
    # two pixels in from its edges.
    def to_shot(rect):
        x0, y0, x1, y1 = rect
        return (int((left + x0 * scale_x) * shot_scale_x) + 2, int((top + y0 * scale_y) * shot_scale_y) + 2,
                int((left + x1 * scale_x) * shot_scale_x) - 2, int((top + y1 * scale_y) * shot_scale_y) - 2)

    button = page.command("uirect MainMenu/Panel/StartButton")
    label = page.command("node MainMenu/Panel/StartButton/Text")
    if "rect" not in button or "color" not in label:
        fail(f"no start button or caption: {button} {label}")
    caption = menu.count_colour(to_shot(button["rect"]), label["color"][:3], 0.08)
    x0, y0, x1, y1 = button["rect"]
    page.click(left + (x0 + x1) / 2 * scale_x, top + (y0 + y1) / 2 * scale_y)
    page.wait_for("Module.kestruneCommand('snapshot').state === 'Playing'", 10, "a run after the click")
    time.sleep(2.0)  # the HUD slides in
    run_png = page.screenshot(os.path.join(shots, "run.png"))
    hud = page.command("uirect HUD/DistancePanel")
    if "rect" not in hud:
        fail(f"no HUD: {hud}")

    # A hidden tab pauses the run, as a phone sent to the background does (and the run waits there
    # while its picture is checked); the pause screen resumes it.
    page.evaluate(HIDE_TAB.replace("HIDDEN", "true").replace("STATE", "hidden"))
    page.wait_for("Module.kestruneCommand('snapshot').state === 'Paused'", 10, "the pause on a hidden tab")
    run_shot = Picture(run_png)
    checks = [
        ("the tunnel's bright lines", run_shot.bright_share(0.6), 0.01),
        ("a picture far from uniform", run_shot.luma_deviation(), 0.08),
        ("the HUD where the menu was", run_shot.difference(menu, to_shot(hud["rect"])), 0.05),
        ("the start button's caption in its colour", caption, 60),
    ]
    bad = [f"{what}: {value:.3f} (wanted more than {least})" for what, value, least in checks if value <= least]
    if bad:
        fail("; ".join(bad) + f" (screenshots in {shots})")

    page.evaluate(HIDE_TAB.replace("HIDDEN", "false").replace("STATE", "visible"))
    time.sleep(1.0)  # the pause screen slides in
    resumed = page.command("click PauseMenu/Panel/ResumeButton")
    if resumed.get("target") != "PauseMenu/Panel/ResumeButton":
        fail(f"the pause screen's resume button did not take the tap: {resumed}")
    page.wait_for("Module.kestruneCommand('snapshot').state === 'Playing'", 10, "the run resumed")

    # Steering straight on, the run ends at an obstacle; its distance becomes the record.
    page.wait_for("Module.kestruneCommand('snapshot').state === 'Dead'", 180, "the run's end")
    record = page.command("snapshot")["record"]
    if not record > 0:
        fail(f"the run ended without a record ({record})")
    frames = page.evaluate("Module.kestruneFrameTimes()")
    # What the run wrote reaches the browser's database before the page goes.
    page.wait_for("!Module.kestruneSaving()", 20, "the saves' copy to the database")
    time.sleep(0.5)
    page.wait_for("!Module.kestruneSaving()", 20, "the saves' copy to the database")

    page.console.clear()
    page.evaluate("window.kestruneBeforeReload = true")
    page.call("Page.reload", ignoreCache=True)
    page.wait_for("!window.kestruneBeforeReload && typeof Module !== 'undefined' &&"
                  " Module.kestruneFirstFrameMs !== undefined", 120, "the ready message after the reload")
    after = page.command("snapshot")["record"]
    if after != record:
        fail(f"the record was {record} before the reload and {after} after it")

    # The page plays the host: the privacy button's host call shows the notice over the game, and
    # its close button (the last page's) takes it away.
    time.sleep(2.5)
    page.command("click MainMenu/Panel/PrivacyButton")
    page.wait_for("kestruneHost.showing() === 'notice'", 10, "the privacy notice drawn by the page")
    if not page.evaluate("document.getElementById('host-title').textContent"):
        fail("the page's notice has no title")
    calls = [c["method"] for c in page.command("host calls")["calls"]]
    if "openPrivacy" not in calls:
        fail(f"the host calls hold no openPrivacy: {calls}")
    page.evaluate("for (let i = 0; i < 20 && kestruneHost.showing(); ++i)"
                  " document.getElementById('host-close').click()")
    if page.evaluate("kestruneHost.showing()"):
        fail("the notice did not close")

    # A gift code goes out through the browser's fetch and its answer comes back to the game.
    lives = page.command("snapshot")["lives"]
    page.command("click MainMenu/Panel/GiftButton")
    time.sleep(1.5)
    page.command("type ExchangeMenu/Panel/Code GIFT01")
    page.command("click ExchangeMenu/Panel/ConfirmButton")
    page.wait_for("Module.kestruneCommand('snapshot').popup.text.includes('兑换成功')", 10, "the gift code's answer")
    if [r.get("code") for r in Site.redeemed] != ["GIFT01"]:
        fail(f"the service saw {Site.redeemed}")
    if not page.command("snapshot")["lives"] > lives:
        fail("the accepted gift code gave no lives")

    def spread(values):
        steady = sorted(values[60:]) or sorted(values) or [0.0]
        return (f"median {steady[len(steady) // 2]:.2f} ms, p99 {steady[int(len(steady) * 0.99)]:.2f} ms, "
                f"max {steady[-1]:.2f} ms over {len(steady)} frames")
    sizes = page_sizes(dist)
    total_gz = sum(gz for _, gz in sizes.values())
    print("figures:")
    for name, (raw, gz) in sizes.items():
        print(f"  {name}: {raw / 1024:.0f} KiB, {gz / 1024:.0f} KiB gzipped")
    print(f"  page total gzipped: {total_gz / 1024:.0f} KiB")
    print(f"  first frame {first_frame_ms} ms after the script started; ready {load_seconds:.1f} s after navigating")
    print(f"  time in the game's frame: {spread(frames['cost'])}")
    print(f"  time between animation frames: {spread(frames['interval'])}")
    print(f"  record {record} kept across the reload; screenshots in {shots}")
    print("PASSED")


if __name__ == "__main__":
    main()
