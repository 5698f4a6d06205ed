#!/usr/bin/env python3
"""scripts/web-serve.py as the browser meets it: gzip only where asked and only from a .gz as new
as its file, revalidation by ETag, and a clear word when its port is taken. Prints nothing when all
pass."""
import gzip
import http.client
import io
import os
import re
import socket
import subprocess
import sys
import tempfile
import time
import unittest

SERVER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "web-serve.py")


def start(folder, port=0):
    p = subprocess.Popen([sys.executable, "-u", SERVER, folder, "--port", str(port)],
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    line = p.stdout.readline()
    m = re.search(r"http://127\.0\.0\.1:(\d+)/", line)
    if not m:
        p.kill()
        out, err = p.communicate()
        raise AssertionError(f"no address from the server: {line!r} {err!r}")
    return p, int(m.group(1))


def stop(p):
    p.terminate()
    p.communicate(timeout=10)


class ServeTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.TemporaryDirectory()
        d = cls.dir.name
        cls.body = b"var plomek = 1;\n" * 200
        for name in ("index.html", "plomek.js", "stale.js", "plain.js"):
            with open(os.path.join(d, name), "wb") as f:
                f.write(cls.body)
        for name in ("index.html", "plomek.js", "stale.js"):
            with open(os.path.join(d, name + ".gz"), "wb") as f:
                f.write(gzip.compress(cls.body))
        # A .gz left from an earlier build, older than its file.
        past = time.time() - 3600
        os.utime(os.path.join(d, "stale.js.gz"), (past, past))
        cls.server, cls.port = start(d)

    @classmethod
    def tearDownClass(cls):
        stop(cls.server)
        cls.dir.cleanup()

    def get(self, path, headers=None):
        c = http.client.HTTPConnection("127.0.0.1", self.port, timeout=10)
        c.request("GET", path, headers=headers or {})
        r = c.getresponse()
        body = r.read()
        c.close()
        return r, body

    def test_encoding(self):
        cases = [
            # path, Accept-Encoding, sent gzipped
            ("/plomek.js", "gzip, deflate, br", True),
            ("/plomek.js", "", False),
            ("/plomek.js", "br", False),
            ("/plain.js", "gzip", False),   # no .gz beside it
            ("/stale.js", "gzip", False),   # the .gz is older than the file
            ("/", "gzip", True),            # the folder's index.html
        ]
        for path, accept, zipped in cases:
            with self.subTest(path=path, accept=accept):
                r, body = self.get(path, {"Accept-Encoding": accept} if accept else {})
                self.assertEqual(r.status, 200)
                self.assertEqual(r.getheader("Content-Encoding") == "gzip", zipped)
                self.assertEqual(gzip.decompress(body) if zipped else body, self.body)
                self.assertEqual(int(r.getheader("Content-Length")), len(body))
                self.assertIn("Accept-Encoding", r.getheader("Vary") or "")
                self.assertEqual(r.getheader("Cache-Control"), "no-cache")
                self.assertTrue(r.getheader("Content-Type").startswith("text/"))

    def test_revalidation(self):
        r, _ = self.get("/plomek.js", {"Accept-Encoding": "gzip"})
        etag = r.getheader("ETag")
        self.assertTrue(etag)
        again, body = self.get("/plomek.js", {"Accept-Encoding": "gzip", "If-None-Match": etag})
        self.assertEqual((again.status, body), (304, b""))
        # The plain copy is another representation: the gzipped one's tag does not stand for it.
        plain, body = self.get("/plomek.js", {"If-None-Match": etag})
        self.assertEqual((plain.status, body), (200, self.body))

    def test_outside_the_folder(self):
        for path in ("/../serve_test.py", "/%2e%2e/%2e%2e/etc/passwd", "/missing.js"):
            with self.subTest(path=path):
                r, _ = self.get(path)
                self.assertEqual(r.status, 404)

    def test_port_taken(self):
        p = subprocess.run([sys.executable, SERVER, self.dir.name, "--port", str(self.port)],
                           capture_output=True, text=True, timeout=30)
        self.assertEqual(p.returncode, 1)
        self.assertEqual(p.stdout, "")
        self.assertIn(f"port {self.port} is taken", p.stderr)
        self.assertIn("PORT=", p.stderr)

    def test_no_folder(self):
        with tempfile.TemporaryDirectory() as parent:
            p = subprocess.run([sys.executable, SERVER, os.path.join(parent, "build-web"), "--port", "0"],
                               capture_output=True, text=True, timeout=30)
        self.assertEqual(p.returncode, 1)
        self.assertIn("make web", p.stderr)


if __name__ == "__main__":
    out = io.StringIO()
    result = unittest.main(exit=False, testRunner=unittest.TextTestRunner(stream=out, verbosity=2)).result
    if not result.wasSuccessful():
        sys.stdout.write(out.getvalue())
        sys.exit(1)
