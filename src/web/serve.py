#!/usr/bin/env python3
"""Serves the page's folder on 127.0.0.1 and prints its address.

    serve.py FOLDER [PORT]

PORT 0 (the default is 8000) takes any free port. The first line on standard
output is the address, e.g. http://127.0.0.1:8000/. Any static web server
does as well; this one only makes sure the wasm goes out as application/wasm,
that the page's text and code go out gzip-compressed to a browser that
accepts it, and that a browser never keeps an old build: it must ask again
each time (Cache-Control: no-cache), and a file it already holds is answered
with "304 Not Modified" and no body (ETag and If-None-Match, Last-Modified
and If-Modified-Since), compressed or not. It speaks HTTP/1.1, since
browsers revalidate by ETag only over it. Each request is logged on
standard error with its status and the bytes of its body.
"""
import email.utils
import functools
import gzip
import http.server
import os
import sys
import threading
import time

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


def etags(header):
    """The entity tags of an If-None-Match header, without their weak mark
    (the header compares weakly): a list, or None for "*"."""
    header = header.strip()
    if header == "*":
        return None
    out = []
    for part in header.split(","):
        part = part.strip()
        if part.startswith("W/"):
            part = part[2:]
        if part:
            out.append(part)
    return out


def dated(st):
    """Whether a file's Last-Modified can tell it from any later change: not
    while the second of its change lasts, when another change would have
    the same date."""
    return time.time() >= int(st.st_mtime) + 1


class Handler(http.server.SimpleHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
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

    def not_modified(self, etag, st):
        """Whether the request's validators say that the client holds this
        form of the file: If-None-Match, or, only where it is absent,
        If-Modified-Since (to the second, as Last-Modified is)."""
        match = self.headers.get("If-None-Match")
        if match is not None:
            tags = etags(match)
            return tags is None or etag in tags
        since = self.headers.get("If-Modified-Since")
        if since is None or not dated(st):
            return False
        try:
            when = email.utils.parsedate_to_datetime(since)
        except (TypeError, ValueError, IndexError):
            return False
        if when is None or when.tzinfo is None:
            return False
        return int(st.st_mtime) <= when.timestamp()

    def send_head(self):
        path = self.translate_path(self.path)
        if os.path.isdir(path):
            index = os.path.join(path, "index.html")
            if not self.path.split("?", 1)[0].endswith("/") or not os.path.isfile(index):
                return super().send_head()  # the redirect to the folder, or its listing
            path = index
        if not os.path.isfile(path):
            return super().send_head()  # the 404
        compressible = path.endswith(COMPRESSED)
        packing = compressible and accepts_gzip(self.headers.get("Accept-Encoding"))
        try:
            f = open(path, "rb")
        except OSError:
            self.send_error(404, "File not found")
            return None
        try:
            st = os.fstat(f.fileno())
            # The two forms of a file are two bodies: each its own tag.
            etag = '"%x-%x%s"' % (st.st_size, st.st_mtime_ns, "-gzip" if packing else "")
            if self.not_modified(etag, st):
                f.close()
                self.send_response(304)
                self.validators(etag, st, compressible)
                self.end_headers()
                return None
            if packing:
                key = (path, st.st_size, st.st_mtime_ns)
                with self.packed_lock:
                    body = self.packed.get(key)
                if body is None:
                    body = gzip.compress(f.read(), 9, mtime=0)
                    with self.packed_lock:
                        self.packed[key] = body
                f.close()
                length = len(body)
            else:
                length = st.st_size
        except OSError:
            f.close()
            self.send_error(404, "File not found")
            return None
        self.send_response(200)
        self.send_header("Content-Type", self.guess_type(path))
        if packing:
            self.send_header("Content-Encoding", "gzip")
        self.send_header("Content-Length", str(length))
        self.validators(etag, st, compressible)
        self.end_headers()
        if packing:
            self.body = body
            return None
        return f

    def validators(self, etag, st, compressible):
        self.send_header("ETag", etag)
        if dated(st):
            self.send_header("Last-Modified", email.utils.formatdate(st.st_mtime, usegmt=True))
        # The same address answers differently by Accept-Encoding: caches
        # must keep the two apart.
        if compressible:
            self.send_header("Vary", "Accept-Encoding")

    def do_GET(self):
        self.reset()
        super().do_GET()
        if self.body is not None:
            self.wfile.write(self.body)
        self.log_sent()

    def do_HEAD(self):
        self.reset()
        super().do_HEAD()
        self.sent_length = 0
        self.log_sent()

    def reset(self):
        self.body, self.sent_code, self.sent_length, self.deferred = None, "-", 0, True

    def send_response(self, code, message=None):
        self.sent_code = code
        super().send_response(code, message)

    def send_header(self, keyword, value):
        if keyword.lower() == "content-length":
            self.sent_length = int(value)
        super().send_header(keyword, value)

    def log_request(self, code="-", size="-"):
        # A GET or HEAD is logged once its body is out, with its size.
        if not getattr(self, "deferred", False):
            super().log_request(code, size)

    def log_sent(self):
        self.deferred = False
        body = 0 if self.sent_code in (204, 304) else self.sent_length
        self.log_message('"%s" %s %d', self.requestline, self.sent_code, body)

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
