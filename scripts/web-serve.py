#!/usr/bin/env python3
"""Serves a built web page (build-web/ by default) on this machine only, as a real host would: each
file gzipped where the browser asks for it (from the .gz the build made beside it, never compressed
per request), and checked again with the server on every use (the service worker keeps the copy for
playing offline). Prints the address to open once and nothing for each request. Ctrl+C ends it.

The port is fixed (8631, or --port N / PLOMEK_WEB_PORT), because the browser keeps a page's scores
per address: a new port each time would be a new, empty table. --port 0 takes any free port."""
import argparse
import email.utils
import errno
import http.server
import os
import sys

DEFAULT_PORT = 8631

class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".wasm": "application/wasm",
        ".webmanifest": "application/manifest+json",
        ".js": "text/javascript",
        ".data": "application/octet-stream",
    }

    def log_message(self, format, *args):  # no line per request
        pass

    def end_headers(self):
        self.send_header("X-Content-Type-Options", "nosniff")
        super().end_headers()

    def send_head(self):
        path = self.translate_path(self.path)
        if os.path.isdir(path):
            index = os.path.join(path, "index.html")
            if not self.path.split("?", 1)[0].endswith("/") or not os.path.isfile(index):
                return super().send_head()  # the redirect to the folder's own address, or a 404
            path = index
        if not os.path.isfile(path):
            return super().send_head()
        gz = path + ".gz"
        accepts = "gzip" in self.headers.get("Accept-Encoding", "")
        # A .gz older than its file is a left-over of an earlier build: never sent.
        use_gz = accepts and os.path.isfile(gz) and os.stat(gz).st_mtime >= os.stat(path).st_mtime
        served = gz if use_gz else path
        try:
            f = open(served, "rb")
        except OSError:
            self.send_error(404, "File not found")
            return None
        try:
            st = os.fstat(f.fileno())
            etag = '"%x-%x%s"' % (int(st.st_mtime_ns // 1000), st.st_size, "-gz" if use_gz else "")
            if self.headers.get("If-None-Match") == etag:
                f.close()
                self.send_response(304)
                self.send_header("ETag", etag)
                self.send_header("Vary", "Accept-Encoding")
                self.end_headers()
                return None
            self.send_response(200)
            self.send_header("Content-Type", self.guess_type(path))
            if use_gz:
                self.send_header("Content-Encoding", "gzip")
            self.send_header("Vary", "Accept-Encoding")
            self.send_header("Content-Length", str(st.st_size))
            self.send_header("Last-Modified", email.utils.formatdate(st.st_mtime, usegmt=True))
            self.send_header("ETag", etag)
            # The files keep their names from one build to the next, so the browser asks each time
            # (a 304 while unchanged); the service worker is what keeps them for playing offline.
            self.send_header("Cache-Control", "no-cache")
            self.end_headers()
            return f
        except Exception:
            f.close()
            raise


def main():
    parser = argparse.ArgumentParser(description="Serves plomek's web page on 127.0.0.1.")
    parser.add_argument("folder", nargs="?", default="build-web")
    env_port = os.environ.get("PLOMEK_WEB_PORT", "")
    parser.add_argument("--port", type=int, default=int(env_port) if env_port.isdigit() else DEFAULT_PORT,
                        help=f"the port (default {DEFAULT_PORT}; 0: any free one)")
    args = parser.parse_args()
    if not 0 <= args.port <= 65535:
        parser.error(f"no such port: {args.port}")
    if not os.path.isdir(args.folder):
        print(f"web-serve: there is no folder {args.folder} to serve (make web builds build-web/)", file=sys.stderr)
        return 1

    def handler(*a, **k):
        return Handler(*a, directory=args.folder, **k)

    try:
        server = http.server.ThreadingHTTPServer(("127.0.0.1", args.port), handler)
    except OSError as e:
        if e.errno == errno.EADDRINUSE:
            print(f"web-serve: port {args.port} is taken (another server, or plomek served already?); "
                  f"choose another with make web-run PORT=<n>, or --port <n>. The browser keeps the "
                  f"scores per address, so another port starts with none.", file=sys.stderr)
        else:
            print(f"web-serve: cannot serve on 127.0.0.1:{args.port}: {e.strerror}", file=sys.stderr)
        return 1
    with server:
        print(f"plomek is at http://127.0.0.1:{server.server_port}/ (Ctrl+C stops serving it)", flush=True)
        try:
            server.serve_forever()
        except KeyboardInterrupt:
            pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
