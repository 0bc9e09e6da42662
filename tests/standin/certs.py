"""A throw-away test CA and a server certificate for 127.0.0.1, made with the
openssl command.

    python3 certs.py DIR     makes DIR/ca.pem, DIR/server.pem, DIR/server.key

Nothing here is ever trusted outside a test: the CA's key stays in the same
folder and lives one day.
"""

import os
import pathlib
import ssl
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


def _der_item(data, at):
    """(tag, content, end) of the DER item that starts at `at`."""
    tag, size, at = data[at], data[at + 1], at + 2
    if size & 0x80:
        count = size & 0x7F
        size, at = int.from_bytes(data[at:at + count], "big"), at + count
    return tag, data[at:at + size], at + size


def _der_items(content):
    at, items = 0, []
    while at < len(content):
        _, item, at = _der_item(content, at)
        items.append(item)
    return items


def has_full_length_signature(pem_file):
    """True when both numbers of the certificate's ECDSA signature are as
    long as the curve's (32 bytes). About one signature in 128 has a shorter
    one; Wine's certificate check then joins the two unpadded and refuses
    the signature (CERT_TRUST_IS_NOT_SIGNATURE_VALID), though it is valid
    (OpenSSL accepts it). The stand-in's certificates avoid such signatures,
    so that a Windows client under Wine is not refused now and then."""
    der = ssl.PEM_cert_to_DER_cert(pathlib.Path(pem_file).read_text())
    _, certificate, _ = _der_item(der, 0)
    signature_bits = _der_items(certificate)[2]
    _, numbers, _ = _der_item(signature_bits, 1)  # past the unused-bits byte
    return all(len(n.lstrip(b"\0")) == 32 for n in _der_items(numbers))


def _sign_until_full_length(pem_file, *args, cwd):
    """Runs the openssl command that signs `pem_file` until its signature is
    full length; each run signs afresh (ECDSA's random nonce), so a few do."""
    while True:
        _openssl(*args, cwd=cwd)
        if has_full_length_signature(pathlib.Path(cwd) / pem_file):
            return


def make_test_certs(folder):
    """Makes a fresh CA and a server certificate signed by it in `folder`
    (created when missing). Returns the paths {"ca_file", "cert_file",
    "key_file"}."""
    folder = pathlib.Path(folder)
    folder.mkdir(parents=True, exist_ok=True)
    ec = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    _sign_until_full_length(CA_FILE, "req", "-x509", *ec, "-keyout", "ca.key", "-out", CA_FILE, "-days", "1",
                            "-subj", "/CN=QV-GAME stand-in test CA",
                            "-addext", "basicConstraints=critical,CA:TRUE",
                            "-addext", "keyUsage=critical,keyCertSign,cRLSign", cwd=folder)
    _openssl("req", *ec, "-keyout", KEY_FILE, "-out", "server.csr",
             "-subj", "/CN=127.0.0.1", cwd=folder)
    (folder / "server.ext").write_text(_SERVER_EXTENSIONS)
    _sign_until_full_length(CERT_FILE, "x509", "-req", "-in", "server.csr", "-CA", CA_FILE, "-CAkey", "ca.key",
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
