#!/usr/bin/python3
"""./dev serve's server with plain HTTP requests: the page's text and code
go out gzip-compressed, with Content-Encoding and Vary, to a client that
accepts gzip, and as they are to one that does not (or refuses it by q=0);
the bytes are the files' either way. The icons, PNGs already, go out as
they are; HEAD says what GET would send; a missing file is a 404.

    serve_test.py WEB-DIR SERVE-PY
"""
import gzip
import http.client
import os
import sys
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import webcheck  # noqa: E402
from webcheck import fail  # noqa: E402

web_dir, serve_py = sys.argv[1:3]


def get(url, path, accept=None, method="GET"):
    u = urllib.parse.urlsplit(url)
    c = http.client.HTTPConnection(u.hostname, u.port, timeout=30)
    c.request(method, path, headers={"Accept-Encoding": accept} if accept else {})
    r = c.getresponse()
    body = r.read()
    c.close()
    return r.status, {k.lower(): v for k, v in r.getheaders()}, body


def content(name):
    with open(os.path.join(web_dir, name), "rb") as f:
        return f.read()


checked = []
with webcheck.Server(serve_py, web_dir) as server:
    for path, name, kind in (("/", "index.html", "text/html"),
                             ("/zorbin.js", "zorbin.js", "text/javascript"),
                             ("/zorbin.wasm", "zorbin.wasm", "application/wasm"),
                             ("/sw.js", "sw.js", "text/javascript"),
                             ("/manifest.webmanifest", "manifest.webmanifest",
                              "application/manifest+json")):
        want = content(name)
        for accept in ("gzip, deflate, br", "br;q=1.0, gzip;q=0.8"):
            status, headers, body = get(server.url, path, accept)
            if status != 200 or headers.get("content-encoding") != "gzip":
                fail("%s with Accept-Encoding %r: status %d, Content-Encoding %s"
                     % (path, accept, status, headers.get("content-encoding")))
            if "accept-encoding" not in headers.get("vary", "").lower():
                fail("%s goes out compressed with no Vary: Accept-Encoding" % path)
            if not headers.get("content-type", "").startswith(kind):
                fail("%s goes out as %s, not %s" % (path, headers.get("content-type"), kind))
            if int(headers["content-length"]) != len(body) or gzip.decompress(body) != want:
                fail("%s compressed is not the file %s" % (path, name))
        packed = len(body)
        status, head, head_body = get(server.url, path, "gzip", "HEAD")
        if head_body or head.get("content-encoding") != "gzip" or \
                int(head.get("content-length", -1)) != packed:
            fail("HEAD %s does not say what GET sends: %s" % (path, head))
        for accept in (None, "identity", "gzip;q=0, br"):
            status, headers, body = get(server.url, path, accept)
            if status != 200 or "content-encoding" in headers or body != want:
                fail("%s with Accept-Encoding %r does not come as the file itself: %d, %s"
                     % (path, accept, status, headers.get("content-encoding")))
            if "accept-encoding" not in headers.get("vary", "").lower():
                fail("%s uncompressed has no Vary: Accept-Encoding" % path)
        checked.append("%s %d -> %d bytes" % (name, len(want), packed))
    status, headers, body = get(server.url, "/icon-192.png", "gzip")
    if status != 200 or "content-encoding" in headers or body != content("icon-192.png") or \
            headers.get("content-type") != "image/png":
        fail("the icon, a PNG, should go out as it is: %d %s" % (status, headers))
    if get(server.url, "/no-such-file.js", "gzip")[0] != 404:
        fail("a missing file is not a 404")
print("web: the server compresses " + ", ".join(checked))
