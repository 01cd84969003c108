#!/usr/bin/env python3
"""Serves the page's folder on 127.0.0.1 and prints its address.

    serve.py FOLDER [PORT]

PORT 0 (the default is 8000) takes any free port. The first line on standard
output is the address, e.g. http://127.0.0.1:8000/. Any static web server
does as well; this one only makes sure the wasm goes out as application/wasm,
that the page's text and code go out gzip-compressed to a browser that
accepts it, and that a browser never keeps an old build.
"""
import email.utils
import functools
import gzip
import http.server
import os
import sys
import threading

# What is worth compressing: the page's text and code. The icons are PNGs,
# compressed already.
COMPRESSED = (".html", ".js", ".wasm", ".json", ".webmanifest", ".css", ".svg", ".txt")


def accepts_gzip(header):
    """Whether an Accept-Encoding header takes gzip (not as "gzip;q=0")."""
    for part in (header or "").split(","):
        name, _, params = part.strip().partition(";")
        if name.strip().lower() in ("gzip", "*"):
            q = params.strip()
            if q.startswith("q="):
                try:
                    return float(q[2:]) > 0
                except ValueError:
                    return False
            return True
    return False


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".html": "text/html; charset=utf-8",
        ".js": "text/javascript; charset=utf-8",
        ".wasm": "application/wasm",
        ".webmanifest": "application/manifest+json",
    }
    # Each file's gzip, by its path, size and time of change.
    packed = {}
    packed_lock = threading.Lock()

    def end_headers(self):
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    def send_head(self):
        path = self.translate_path(self.path)
        if os.path.isdir(path):
            index = os.path.join(path, "index.html")
            if not self.path.split("?", 1)[0].endswith("/") or not os.path.isfile(index):
                return super().send_head()  # the redirect to the folder, or its listing
            path = index
        if not path.endswith(COMPRESSED) or not os.path.isfile(path):
            return super().send_head()
        if not accepts_gzip(self.headers.get("Accept-Encoding")):
            self.vary = True
            return super().send_head()
        try:
            with open(path, "rb") as f:
                st = os.fstat(f.fileno())
                key = (path, st.st_size, st.st_mtime_ns)
                with self.packed_lock:
                    body = self.packed.get(key)
                if body is None:
                    body = gzip.compress(f.read(), 9, mtime=0)
                    with self.packed_lock:
                        self.packed[key] = body
        except OSError:
            self.send_error(404, "File not found")
            return None
        self.send_response(200)
        self.send_header("Content-Type", self.guess_type(path))
        self.send_header("Content-Encoding", "gzip")
        self.send_header("Vary", "Accept-Encoding")
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Last-Modified", email.utils.formatdate(st.st_mtime, usegmt=True))
        self.end_headers()
        self.body = body
        return None

    def do_GET(self):
        self.body, self.vary = None, False
        super().do_GET()
        if self.body is not None:
            self.wfile.write(self.body)

    def do_HEAD(self):
        self.body, self.vary = None, False
        super().do_HEAD()

    def send_response(self, code, message=None):
        super().send_response(code, message)
        # The same address answers differently by Accept-Encoding: caches
        # must keep the two apart.
        if getattr(self, "vary", False):
            self.send_header("Vary", "Accept-Encoding")

    def log_message(self, format, *args):  # noqa: A002 (the base class's name)
        sys.stderr.write("serve: %s\n" % (format % args))


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit("usage: serve.py FOLDER [PORT]")
    folder = sys.argv[1]
    port = int(sys.argv[2]) if len(sys.argv) == 3 else 8000
    handler = functools.partial(Handler, directory=folder)
    with http.server.ThreadingHTTPServer(("127.0.0.1", port), handler) as server:
        print("http://127.0.0.1:%d/" % server.server_address[1], flush=True)
        try:
            server.serve_forever()
        except KeyboardInterrupt:
            pass


if __name__ == "__main__":
    main()
