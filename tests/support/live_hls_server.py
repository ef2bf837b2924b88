#!/usr/bin/python3
# A live HLS stream for the stream tests: a playlist of the last three one-second segments that
# moves on by one segment a second, without an end, over the files of a finished variant.
#   live_hls_server.py ADDRESS PORT SEGMENT_FILE
import sys
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

address, port, segment = sys.argv[1], int(sys.argv[2]), sys.argv[3]
start = time.monotonic()
with open(segment, "rb") as f:
    data = f.read()


class Handler(BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def do_GET(self):
        if self.path == "/live.m3u8":
            now = int(time.monotonic() - start)
            lines = ["#EXTM3U", "#EXT-X-VERSION:3", "#EXT-X-TARGETDURATION:1", "#EXT-X-MEDIA-SEQUENCE:%d" % now]
            for n in range(now, now + 3):
                lines += ["#EXTINF:1.000,", "s%d.ts" % n]
            body = ("\n".join(lines) + "\n").encode()
            kind = "application/vnd.apple.mpegurl"
        elif self.path.startswith("/s") and self.path.endswith(".ts"):
            body, kind = data, "video/mp2t"
        else:
            self.send_error(404)
            return
        self.send_response(200)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)


ThreadingHTTPServer((address, port), Handler).serve_forever()
