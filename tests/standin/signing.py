"""minisign signatures as the maker's release process makes them, with the
minisign CLI: the base64 of the whole signature file, for manifests.

    from signing import sign, make_key, UPDATER_KEY
"""

import base64
import pathlib
import subprocess
import tempfile

HERE = pathlib.Path(__file__).resolve().parent
UPDATER_KEY = HERE / "keys" / "updater.key"  # its public half is the test build's updater key


def sign(data, trusted_comment, secret_key=UPDATER_KEY):
    """The base64 (standard alphabet, padded) of the minisign signature file
    of `data` (bytes) with that trusted comment."""
    with tempfile.TemporaryDirectory(prefix="qv-sign-") as folder:
        package = pathlib.Path(folder) / "package"
        package.write_bytes(data)
        subprocess.run(["minisign", "-S", "-s", str(secret_key), "-m", str(package), "-t", trusted_comment],
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, check=True)
        return base64.b64encode((pathlib.Path(folder) / "package.minisig").read_bytes()).decode()


def make_key(folder):
    """A new key pair without a password in `folder`: (secret key path, base64 of the public-key file)."""
    folder = pathlib.Path(folder)
    subprocess.run(["minisign", "-G", "-W", "-p", str(folder / "other.pub"), "-s", str(folder / "other.key")],
                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, check=True)
    return folder / "other.key", base64.b64encode((folder / "other.pub").read_bytes()).decode()
