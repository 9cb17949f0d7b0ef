#!/usr/bin/env python3
"""A small HTTPS server for the updater's tests, on 127.0.0.1 only.

Routes come from a JSON file, read again on every request so that a test may write it after
the server has told its port. Each route maps a path to:
  status         answer status (200)
  body           text; "{{origin}}" becomes https://127.0.0.1:PORT
  body_file      a file sent as it is
  body_size      that many bytes of "a"
  content_length "auto" (the body's size), "none" (no header: the body ends when the
                 connection closes), or a number sent whatever the body's size
  redirect       answers 302 with this Location ("{{origin}}" and "{{port}}" replaced)
  stall_after    sends this many body bytes, then nothing until the client gives up
  chunk          bytes per write (16384)
  pace           seconds to wait after each write (0)
The server listens on --port (any free port by default), prints "port N" once it listens and
ends by itself after --lifetime seconds.
"""
import argparse
import http.server
import json
import os
import ssl
import sys
import threading
import time


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--routes", required=True)
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--lifetime", type=float, default=60)
    args = parser.parse_args()

    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.0"

        def log_message(self, fmt, *values):
            sys.stderr.write("%s %s\n" % (self.headers.get("Accept", "-"), fmt % values))

        def do_GET(self):
            port = self.server.server_address[1]
            origin = "https://127.0.0.1:%d" % port
            with open(args.routes, encoding="utf-8") as f:
                routes = json.load(f)
            route = routes.get(self.path.split("?")[0])
            if route is None:
                self.send_response(404)
                self.send_header("Content-Length", "0")
                self.end_headers()
                return
            if "redirect" in route:
                where = route["redirect"].replace("{{origin}}", origin).replace("{{port}}", str(port))
                self.send_response(302)
                self.send_header("Location", where)
                self.send_header("Content-Length", "0")
                self.end_headers()
                return
            if "body_file" in route:
                with open(route["body_file"], "rb") as f:
                    body = f.read()
            elif "body_size" in route:
                body = b"a" * route["body_size"]
            else:
                body = route.get("body", "").replace("{{origin}}", origin).encode("utf-8")
            self.send_response(route.get("status", 200))
            length = route.get("content_length", "auto")
            if length == "auto":
                self.send_header("Content-Length", str(len(body)))
            elif length != "none":
                self.send_header("Content-Length", str(length))
            self.end_headers()
            stall = route.get("stall_after")
            if stall is not None:
                body = body[:stall]
            chunk = route.get("chunk", 16384)
            pace = route.get("pace", 0)
            try:
                for i in range(0, len(body), chunk):
                    self.wfile.write(body[i : i + chunk])
                    self.wfile.flush()
                    time.sleep(pace)
                if stall is not None:
                    time.sleep(args.lifetime)
            except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
                pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", args.port), Handler)
    server.daemon_threads = True
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(args.cert, args.key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    threading.Timer(args.lifetime, lambda: os._exit(0)).start()
    print("port %d" % server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
