#!/usr/bin/env python3
"""Serves a built web page (build-web/ by default) on this machine only, on a free port: prints the
address to open once and nothing for each request. Ctrl+C ends it."""
import functools
import http.server
import sys


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".wasm": "application/wasm",
        ".webmanifest": "application/manifest+json",
        ".js": "text/javascript",
    }

    def log_message(self, format, *args):  # no line per request
        pass


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "build-web"
    handler = functools.partial(QuietHandler, directory=folder)
    with http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler) as server:
        print(f"plomek is at http://127.0.0.1:{server.server_port}/ (Ctrl+C stops serving it)", flush=True)
        try:
            server.serve_forever()
        except KeyboardInterrupt:
            pass


if __name__ == "__main__":
    main()
