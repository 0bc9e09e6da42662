"""A throw-away test CA and a server certificate for 127.0.0.1, made with the
openssl command.

    python3 certs.py DIR     makes DIR/ca.pem, DIR/server.pem, DIR/server.key

Nothing here is ever trusted outside a test: the CA's key stays in the same
folder and lives one day.
"""

import os
import pathlib
import subprocess
import sys

CA_FILE = "ca.pem"
CERT_FILE = "server.pem"
KEY_FILE = "server.key"

_SERVER_EXTENSIONS = """\
basicConstraints = critical, CA:FALSE
keyUsage = critical, digitalSignature, keyEncipherment
extendedKeyUsage = serverAuth
subjectAltName = IP:127.0.0.1, DNS:localhost
"""


def _openssl(*args, cwd):
    subprocess.run(["openssl", *args], cwd=cwd, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def make_test_certs(folder):
    """Makes a fresh CA and a server certificate signed by it in `folder`
    (created when missing). Returns the paths {"ca_file", "cert_file",
    "key_file"}."""
    folder = pathlib.Path(folder)
    folder.mkdir(parents=True, exist_ok=True)
    ec = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    _openssl("req", "-x509", *ec, "-keyout", "ca.key", "-out", CA_FILE, "-days", "1",
             "-subj", "/CN=QV-GAME stand-in test CA",
             "-addext", "basicConstraints=critical,CA:TRUE",
             "-addext", "keyUsage=critical,keyCertSign,cRLSign", cwd=folder)
    _openssl("req", *ec, "-keyout", KEY_FILE, "-out", "server.csr",
             "-subj", "/CN=127.0.0.1", cwd=folder)
    (folder / "server.ext").write_text(_SERVER_EXTENSIONS)
    _openssl("x509", "-req", "-in", "server.csr", "-CA", CA_FILE, "-CAkey", "ca.key",
             "-set_serial", str(int.from_bytes(os.urandom(8), "big")), "-days", "1",
             "-extfile", "server.ext", "-out", CERT_FILE, cwd=folder)
    return paths_in(folder)


def paths_in(folder):
    folder = pathlib.Path(folder)
    return {"ca_file": str(folder / CA_FILE), "cert_file": str(folder / CERT_FILE),
            "key_file": str(folder / KEY_FILE)}


def have_certs(folder):
    return all(pathlib.Path(p).is_file() for p in paths_in(folder).values())


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: certs.py DIR")
    print(make_test_certs(sys.argv[1])["ca_file"])
