#!/usr/bin/python3
"""./dev serve's server with plain HTTP requests: the page's text and code
go out gzip-compressed, with Content-Encoding and Vary, to a client that
accepts gzip, and as they are to one that does not (or refuses it by q=0);
the bytes are the files' either way. The icons, PNGs already, go out as
they are; HEAD says what GET would send; a missing file is a 404.
A client that holds a file gets "304 Not Modified" and no body, compressed
or not: by the ETag of the form it would get (the gzip and the plain form
have tags of their own, and one form's tag is no validator of the other),
or by If-Modified-Since where it sends no If-None-Match; a file changed
since is sent whole again. A file changed in this second (or later) has
no Last-Modified, which a change later in the second would not alter, and
is never "not modified" by a date.

    serve_test.py WEB-DIR SERVE-PY
"""
import email.utils
import gzip
import http.client
import os
import shutil
import sys
import tempfile
import time
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import webcheck  # noqa: E402
from webcheck import fail  # noqa: E402

web_dir, serve_py = sys.argv[1:3]


def get(url, path, accept=None, method="GET", **validators):
    u = urllib.parse.urlsplit(url)
    c = http.client.HTTPConnection(u.hostname, u.port, timeout=30)
    headers = {"Accept-Encoding": accept} if accept else {}
    headers.update({k.replace("_", "-"): v for k, v in validators.items()})
    c.request(method, path, headers=headers)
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

# Revalidation, in a copy of the folder that the test can change.
site = tempfile.mkdtemp()
shutil.copytree(web_dir, site, dirs_exist_ok=True)
hour_ago = time.time() - 3600
for name in os.listdir(site):
    os.utime(os.path.join(site, name), (hour_ago, hour_ago))
revalidated = 0
with webcheck.Server(serve_py, site) as server:
    for path, name in (("/", "index.html"), ("/zorbin.wasm", "zorbin.wasm"),
                       ("/icon-192.png", "icon-192.png")):
        compressible = not name.endswith(".png")
        tags = {}
        for form, accept in (("gzip", "gzip"), ("plain", None)):
            status, headers, body = get(server.url, path, accept)
            tag, modified = headers.get("etag"), headers.get("last-modified")
            if status != 200 or not tag or not modified:
                fail("%s (%s) has no ETag or Last-Modified: %d %s" % (path, form, status, headers))
            tags[form] = tag
            for what, validators, want in (
                    ("its ETag", {"If_None_Match": tag}, 304),
                    ("its ETag among others", {"If_None_Match": '"other", W/%s' % tag}, 304),
                    ("its Last-Modified", {"If_Modified_Since": modified}, 304),
                    ("another ETag", {"If_None_Match": '"other"'}, 200),
                    ("another ETag beside its Last-Modified",
                     {"If_None_Match": '"other"', "If_Modified_Since": modified}, 200),
                    ("a day before its Last-Modified", {"If_Modified_Since": email.utils.formatdate(
                        email.utils.parsedate_to_datetime(modified).timestamp() - 86400,
                        usegmt=True)}, 200)):
                status, again, body = get(server.url, path, accept, **validators)
                if status != want:
                    fail("%s (%s) with %s: %d, not %d" % (path, form, what, status, want))
                if status == 304 and (body or again.get("etag") != tag):
                    fail("%s (%s): a 304 with a body or another ETag: %d bytes, %s"
                         % (path, form, len(body), again.get("etag")))
                if compressible and "accept-encoding" not in again.get("vary", "").lower():
                    fail("%s (%s) with %s: no Vary: Accept-Encoding" % (path, form, what))
                if status == 200 and bool(accept and compressible) != \
                        (again.get("content-encoding") == "gzip"):
                    fail("%s (%s) with %s: sent as %s" % (path, form, what,
                                                          again.get("content-encoding")))
                revalidated += 1
        # One form's tag says nothing of the other's body.
        if compressible:
            if tags["gzip"] == tags["plain"]:
                fail("%s has one ETag for its gzip and its plain form: %s" % (path, tags["gzip"]))
            for form, accept, other in (("gzip", "gzip", "plain"), ("plain", None, "gzip")):
                if get(server.url, path, accept, If_None_Match=tags[other])[0] != 200:
                    fail("%s (%s) is not modified by the %s form's ETag" % (path, form, other))
        # A file changed in this second (here, a time yet to come): no date.
        later = time.time() + 3600
        os.utime(os.path.join(site, name), (later, later))
        status, headers, body = get(server.url, path, None, If_Modified_Since=(
            email.utils.formatdate(later + 86400, usegmt=True)))
        if status != 200 or "last-modified" in headers:
            fail("%s changed in this second: %d, Last-Modified %s"
                 % (path, status, headers.get("last-modified")))
        # A file changed since: sent whole, with a new tag.
        with open(os.path.join(site, name), "ab") as f:
            f.write(b"\n")
        for form, accept in (("gzip", "gzip"), ("plain", None)):
            status, headers, body = get(server.url, path, accept, If_None_Match=tags[form])
            if accept and compressible:
                body = gzip.decompress(body)
            if status != 200 or headers.get("etag") == tags[form] or \
                    body != content(name) + b"\n":
                fail("%s (%s) changed since its ETag is not sent again whole: %d, %s"
                     % (path, form, status, headers.get("etag")))
shutil.rmtree(site, ignore_errors=True)
print("web: the server compresses " + ", ".join(checked) +
      "; %d revalidations answered as they should" % revalidated)
