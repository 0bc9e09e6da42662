"""nginx serving files over loopback HTTPS with the stand-in's certificate:
a server that sends a file as fast as the system can, so a comparison is
between the clients; and a slow location for a trickled download."""

import pathlib
import socket
import subprocess
import time

NGINX_CONF = """daemon off;
master_process off;
pid {folder}/nginx.pid;
error_log {folder}/error.log;
events {{}}
http {{
  access_log off;
  sendfile on;
  client_body_temp_path {folder}/body;
  proxy_temp_path {folder}/proxy;
  fastcgi_temp_path {folder}/fastcgi;
  uwsgi_temp_path {folder}/uwsgi;
  scgi_temp_path {folder}/scgi;
  server {{
    listen 127.0.0.1:{port} ssl;
    ssl_certificate {cert_file};
    ssl_certificate_key {key_file};
    location /files/ {{ alias {files}/; }}
    location /slow/ {{ alias {files}/; limit_rate {slow_rate}; }}
  }}
}}
"""


class Nginx:
    """nginx serving `files` as https://127.0.0.1:<port>/files/, and again at
    `slow_rate` bytes a second under /slow/, with the stand-in's certificate;
    one process of the running user (no master)."""

    def __init__(self, folder, files, cert_file, key_file, slow_rate=4 * 1024 * 1024):
        self.folder = pathlib.Path(folder)
        self.folder.mkdir(parents=True)
        with socket.socket() as probe:
            probe.bind(("127.0.0.1", 0))
            self.port = probe.getsockname()[1]
        conf = self.folder / "nginx.conf"
        conf.write_text(NGINX_CONF.format(folder=self.folder, port=self.port, cert_file=cert_file,
                                          key_file=key_file, files=files, slow_rate=slow_rate))
        self.proc = subprocess.Popen(["nginx", "-p", str(self.folder), "-e", str(self.folder / "error.log"),
                                      "-c", str(conf)])
        deadline = time.monotonic() + 30
        while True:
            try:
                socket.create_connection(("127.0.0.1", self.port), timeout=1).close()
                break
            except OSError:
                if self.proc.poll() is not None or time.monotonic() > deadline:
                    raise RuntimeError("nginx did not start: " + (self.folder / "error.log").read_text())
                time.sleep(0.05)
        self.base = f"https://127.0.0.1:{self.port}"

    def stop(self):
        self.proc.terminate()
        self.proc.wait()
