"""What pixstudio's tests share: the server started on a free port, and headless Chromium
driven by Selenium (Debian's chromium, chromium-driver and python3-selenium)."""
import contextlib
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

from screen_support import Failure, check

SKIPPED = 77  # CTest's SKIP_RETURN_CODE for these tests


def skimage_photo():
    """scikit-image's coffee photo (python3-skimage), or None where it is not installed."""
    import importlib.util
    skimage = importlib.util.find_spec("skimage")
    return os.path.join(os.path.dirname(skimage.origin), "data", "coffee.png") if skimage else None


@contextlib.contextmanager
def studio(pixstudio, arguments=(), cwd=None, port=0):
    """pixstudio serving on a loopback port (a free one by default): yields (process, base URL)."""
    process = subprocess.Popen([pixstudio, "--port", str(port)] + list(arguments), cwd=cwd, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, text=True)
    try:
        line = process.stdout.readline()
        found = re.fullmatch(r"pixstudio: open (http://127\.0\.0\.1:(\d+)/) in a browser \(Ctrl\+C ends it\)\n", line)
        if not found:
            process.kill()
            raise Failure("pixstudio printed %r, then %r" % (line, process.communicate(timeout=5)))
        yield process, found.group(1)
    finally:
        if process.poll() is None:
            process.terminate()
            try:
                process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()


def browser_or_skip():
    """Chromium and its driver on PATH and Selenium in this Python, or the reason there are not."""
    try:
        import selenium  # noqa: F401
    except ImportError:
        return None, "no selenium module in %s (Debian: python3-selenium)" % sys.executable
    for program, package in (("chromium", "chromium"), ("chromedriver", "chromium-driver")):
        if shutil.which(program) is None:
            return None, "no %s on PATH (Debian: %s)" % (program, package)
    return True, None


@contextlib.contextmanager
def chromium(width=1280, height=900):
    """Headless Chromium, on a profile of its own that goes when it ends."""
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service

    profile = tempfile.mkdtemp(prefix="pixstudio-chromium-")
    options = webdriver.ChromeOptions()
    options.binary_location = shutil.which("chromium")
    for flag in ("--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync", "--user-data-dir=" + profile,
                 "--window-size=%d,%d" % (width, height)):
        options.add_argument(flag)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")  # Chromium's sandbox refuses to run as root
    driver = webdriver.Chrome(service=Service(executable_path=shutil.which("chromedriver")), options=options)
    try:
        driver.set_script_timeout(30)
        yield driver
    finally:
        driver.quit()
        shutil.rmtree(profile, ignore_errors=True)


def updates(driver):
    """How many changes the page has finished showing (a preview or a refusal)."""
    return int(driver.execute_script("return Number(document.body.dataset.updates || -1)"))


def wait_for_update(driver, before, seconds=20):
    """Waits until the page has shown a change since it had shown `before`, and is asking
    for no other."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if updates(driver) > before and driver.execute_script("return document.body.dataset.busy") == "no":
            return
        time.sleep(0.02)
    raise Failure("the page showed no new answer within %d s; #message says %r" %
                  (seconds, driver.find_element("id", "message").text))


def canvas_pixels(driver, canvas_id):
    """(width, height, RGBA bytes) of a canvas's bitmap."""
    width, height, text = driver.execute_script("""
        const canvas = document.getElementById(arguments[0]);
        const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
        let text = '';
        for (let i = 0; i < data.length; i += 8192)
            text += String.fromCharCode.apply(null, data.subarray(i, i + 8192));
        return [canvas.width, canvas.height, btoa(text)];
    """, canvas_id)
    import base64
    return width, height, base64.b64decode(text)


def rgba_of_raw(raw):
    """The RGBA bytes of an HSI Raw picture as the VGA shows it (from screen_support.read_raw)."""
    width, height, palette, pixels = raw
    shown = [bytes(((v << 2) | (v >> 4)) for v in colour) + b"\xff" for colour in palette]
    return width, height, b"".join(shown[p] for p in pixels)
