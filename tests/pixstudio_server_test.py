#!/usr/bin/env python3
"""pixstudio's server as a client (or another site's page) sees it: only requests to this
machine by address or as localhost, uploads within their bound, no path from a request
reaching the files, tabs kept apart, and Ctrl+C or SIGTERM ending it at once.

    pixstudio_server_test.py --pixstudio PATH --pixraw PATH --case NAME
    pixstudio_server_test.py --list-cases
"""
import http.client
import json
import os
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time
import zlib

from screen_support import Failure, check, run_cases, write_png
from studio_support import studio


def request(url, method, path, body=None, headers=None):
    """(status, headers, body) of one request to the server at `url`."""
    host, port = url.split("//")[1].rstrip("/").split(":")
    connection = http.client.HTTPConnection(host, int(port), timeout=30)
    try:
        connection.request(method, path, body=body, headers=headers or {})
        answer = connection.getresponse()
        return answer.status, dict(answer.getheaders()), answer.read()
    finally:
        connection.close()


def raw_request(url, text):
    """The server's answer to bytes sent as they are (for headers http.client will not send)."""
    port = int(url.rstrip("/").rsplit(":", 1)[1])
    with socket.create_connection(("127.0.0.1", port), timeout=30) as connection:
        connection.sendall(text)
        answer = b""
        while True:
            try:
                part = connection.recv(65536)
            except ConnectionResetError:
                break
            if not part:
                break
            answer += part
    return answer


def upload(url, name, data):
    status, _, body = request(url, "POST", "/picture?name=" + name, data)
    return status, json.loads(body)


def preview(body):
    """The answer to /convert: (its JSON, the pixels' indices)."""
    length = struct.unpack(">I", body[:4])[0]
    return json.loads(body[4:4 + length]), body[4 + length:]


def png_bytes(width, height, pixel, scratch, name="p.png"):
    path = os.path.join(scratch, name)
    write_png(path, width, height, pixel)
    return open(path, "rb").read()


# ---------------------------------------------------------------- cases

def case_host_check(args):
    """Requests that name this machine by address or as localhost are answered; one whose
    Host is a name (DNS rebinding) or missing gets one line; nothing sends cross-origin
    headers, whatever the Origin."""
    with studio(args.pixstudio) as (_, url):
        port = url.rstrip("/").rsplit(":", 1)[1]
        for host, answered in (("127.0.0.1:" + port, True), ("localhost:" + port, True), ("LOCALHOST", True),
                               ("[::1]:" + port, True), ("10.1.2.3", True),
                               ("evil.example:" + port, False), ("localhost.evil.example", False),
                               ("127.0.0.1.nip.io", False), ("", False)):
            status, headers, body = request(url, "GET", "/pictures", headers={"Host": host,
                                                                             "Origin": "http://evil.example"})
            check((status == 200) == answered, "Host %r: status %d" % (host, status))
            check(not any(h.lower().startswith("access-control-") for h in headers),
                  "Host %r: cross-origin headers %r" % (host, headers))
            if not answered:
                check(status == 403 and body.count(b"\n") == 1 and body.endswith(b"\n"),
                      "Host %r: %d %r" % (host, status, body))
        # An HTTP/1.0 request with no Host at all.
        answer = raw_request(url, b"GET /pictures HTTP/1.0\r\n\r\n")
        check(answer.startswith(b"HTTP/1.1 403"), "no Host: %r" % answer[:80])


def case_upload_bound(args):
    """An upload past the bound is refused in one line before it is read, a picture past
    pixraw's 4096 x 4096 pixels in pixraw's words; the server answers the next request."""
    with studio(args.pixstudio) as (_, url), tempfile.TemporaryDirectory() as scratch:
        _, _, body = request(url, "GET", "/pictures")
        limit = json.loads(body)["limit"]
        check(limit == 128 << 20, "the bound is %d bytes" % limit)
        answer = raw_request(url, b"POST /picture?name=big.png HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                  b"Content-Length: %d\r\n\r\n" % (limit + 1) + b"\x89PNG" * 1024)
        check(answer.startswith(b"HTTP/1.1 413"), "an upload over the bound: %r" % answer[:80])
        refusal = json.loads(answer.split(b"\r\n\r\n", 1)[1])["message"]
        check(refusal == "pixstudio: the file is larger than the 128 MiB that an upload may have", repr(refusal))

        # A PNG whose header claims 5000 x 5000 pixels, refused as pixraw refuses it.
        small = png_bytes(2, 2, lambda x, y: (x * 255, y * 255, 0), scratch)
        huge = bytearray(small)
        huge[16:24] = struct.pack(">II", 5000, 5000)
        huge[29:33] = struct.pack(">I", zlib.crc32(bytes(huge[12:29])))
        with open(os.path.join(scratch, "huge.png"), "wb") as out:
            out.write(huge)
        pixraw = subprocess.run([args.pixraw, "huge.png", "huge.raw"], cwd=scratch, capture_output=True, text=True)
        status, answer = upload(url, "huge.png", bytes(huge))
        check(status == 422 and answer["message"] == pixraw.stderr.strip(),
              "%d %r, pixraw said %r" % (status, answer, pixraw.stderr))

        status, answer = upload(url, "small.png", small)
        check(status == 200 and (answer["width"], answer["height"]) == (2, 2), "after them: %d %r" % (status, answer))


def case_paths_in_requests(args):
    """No path from a request reaches the file system: not in the URL, not as a picture's
    or a palette's name."""
    with studio(args.pixstudio) as (_, url), tempfile.TemporaryDirectory() as scratch:
        secret = os.path.join(scratch, "secret.gpl")
        with open(secret, "w") as out:
            out.write("GIMP Palette\nName: secret\n#\n  1   2   3\tone\n")
        for path in ("/../../../../etc/passwd", "/%2e%2e/%2e%2e/%2e%2e/etc/passwd", "/studio.js/../../etc/passwd",
                     "/download/raw?picture=../../../../etc/passwd", "/convert?picture=" + secret,
                     "/original?picture=%2Fetc%2Fpasswd"):
            status, _, body = request(url, "GET", path)
            check(status in (400, 404), "GET %s: status %d" % (path, status))
            check(b"root:" not in body and b"secret" not in body, "GET %s: %r" % (path, body[:200]))

        status, held = upload(url, "/etc/passwd", png_bytes(4, 4, lambda x, y: (x * 60, y * 60, 0), scratch))
        check(status == 200 and held["name"] == "passwd", "a picture named by a path: %d %r" % (status, held))
        # A palette named by the path of a real file, with no upload behind it: not opened.
        status, _, body = request(url, "GET", "/convert?picture=%s&palette=%s" % (held["id"], secret))
        message = json.loads(body)["message"]
        check(status == 422 and message == "pixraw: cannot open %s: pick the palette file again" % secret,
              "--palette by path: %d %r" % (status, message))


def case_two_clients_at_once(args):
    """Two tabs converting their own pictures at the same time: each always gets its own,
    and neither can reach the other's picture without its id."""
    with studio(args.pixstudio) as (_, url), tempfile.TemporaryDirectory() as scratch:
        pictures = {"wide": png_bytes(64, 20, lambda x, y: (x * 4, y * 12, 90), scratch, "wide.png"),
                    "tall": png_bytes(18, 50, lambda x, y: (200, x * 14, y * 5), scratch, "tall.png")}
        ids = {}
        for name, data in pictures.items():
            status, held = upload(url, name + ".png", data)
            check(status == 200, "upload %s: %r" % (name, held))
            ids[name] = held["id"]
        check(ids["wide"] != ids["tall"] and len(ids["wide"]) >= 32, "ids %r" % ids)
        first = {}
        problems = []

        def tab(name, size):
            try:
                for n in range(12):
                    colours = 2 + n % 5
                    status, _, body = request(url, "GET", "/convert?picture=%s&colors=%d" % (ids[name], colours))
                    if status != 200:
                        problems.append("%s: %d %r" % (name, status, body[:100]))
                        return
                    answer, pixels = preview(body)
                    if (answer["width"], answer["height"]) != size or len(pixels) != size[0] * size[1]:
                        problems.append("%s: %r, %d pixels" % (name, answer, len(pixels)))
                        return
                    if first.setdefault((name, colours), pixels) != pixels:
                        problems.append("%s at %d colours changed between answers" % (name, colours))
            except Exception as error:  # a thread's failure is the test's
                problems.append("%s: %r" % (name, error))

        threads = [threading.Thread(target=tab, args=("wide", (64, 20))),
                   threading.Thread(target=tab, args=("tall", (18, 50)))]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        check(not problems, "; ".join(problems))
        status, _, body = request(url, "GET", "/convert?picture=" + "0" * 32)
        check(status == 404 and json.loads(body)["message"].startswith("pixstudio: "),
              "a guessed id: %d %r" % (status, body))


def case_signals_end_it_at_once(args):
    """Ctrl+C (SIGINT) and SIGTERM end pixstudio at once, an idle browser connection open,
    and its port is free again straight away."""
    for ending in (signal.SIGINT, signal.SIGTERM):
        with studio(args.pixstudio) as (process, url):
            port = int(url.rstrip("/").rsplit(":", 1)[1])
            idle = socket.create_connection(("127.0.0.1", port))  # as a browser keeps one
            check(request(url, "GET", "/")[0] == 200, "the page is not served")
            sent = time.monotonic()
            process.send_signal(ending)
            try:
                status = process.wait(timeout=2)
            except subprocess.TimeoutExpired:
                raise Failure("%s did not end pixstudio within 2 s" % ending.name)
            took = time.monotonic() - sent
            idle.close()
            check(status == -ending, "%s: status %d" % (ending.name, status))
            check(took < 1.0, "%s took %.2f s" % (ending.name, took))
        # A new pixstudio takes the same port straight away.
        with studio(args.pixstudio, port=port) as (_, again):
            check(request(again, "GET", "/")[0] == 200, "the page is not served on the port again")


def case_command_line(args):
    """Its own command line: one line and a status for each mistake, a warning for an
    address other machines reach."""
    with tempfile.TemporaryDirectory() as scratch:
        for arguments, status, line in (
                (["missing.png"], 2, "pixstudio: cannot open missing.png: No such file or directory\n"),
                (["--port", "http"], 1, "pixstudio: --port takes a number from 0 to 65535 (0 chooses a free port), "
                                        "not http\n"),
                (["--listen", "example.org"], 1, "pixstudio: --listen takes an IP address of this machine, such as "
                                                 "127.0.0.1, not example.org\n"),
                (["--colors", "16"], 1, "pixstudio: unknown option --colors: see pixstudio(1)\n")):
            result = subprocess.run([args.pixstudio] + arguments, cwd=scratch, capture_output=True, text=True,
                                    timeout=10)
            check((result.returncode, result.stderr, result.stdout) == (status, line, ""),
                  "%r: %d %r %r" % (arguments, result.returncode, result.stderr, result.stdout))
        with studio(args.pixstudio) as (_, url):
            port = url.rstrip("/").rsplit(":", 1)[1]
            busy = subprocess.run([args.pixstudio, "--port", port], capture_output=True, text=True, timeout=10)
            check(busy.returncode == 1 and busy.stderr.startswith("pixstudio: cannot listen on 127.0.0.1:%s: " % port)
                  and busy.stderr.count("\n") == 1, "a port in use: %d %r" % (busy.returncode, busy.stderr))
        wide = subprocess.Popen([args.pixstudio, "--port", "0", "--listen", "0.0.0.0"], stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, text=True)
        try:
            line = wide.stdout.readline()
            check(line.startswith("pixstudio: open http://0.0.0.0:"), "listening widely: %r" % line)
        finally:
            wide.terminate()
            wide.wait(timeout=5)
        warning = wide.stderr.read()
        check(warning.startswith("pixstudio: warning: listening on 0.0.0.0") and warning.count("\n") == 1,
              "the warning: %r" % warning)


CASES = {
    "host_check": case_host_check,
    "upload_bound": case_upload_bound,
    "paths_in_requests": case_paths_in_requests,
    "two_clients_at_once": case_two_clients_at_once,
    "signals_end_it_at_once": case_signals_end_it_at_once,
    "command_line": case_command_line,
}


def arguments(parser):
    parser.add_argument("--pixstudio", required=True)
    parser.add_argument("--pixraw", required=True)


if __name__ == "__main__":
    sys.exit(run_cases(CASES, arguments))
