"""A HOME of its own for every caller of hfsutils.

hfsutils (hformat, hmount, hcopy, hls, humount, ...) keep their current volume in $HOME/.hcwd,
one file for every program the user runs. Tests, fuzz-seed makers and benchmarks run side by
side overwrite it under each other, and hformat aborts on a damaged one. So each caller runs
them with HOME set to an empty folder of its own, removed when the caller is done.

From Python, every command of one volume's session in the same block:

    with hfshome.private(TZ="UTC") as env:
        subprocess.run(["hmount", img], env=env, check=True)
        subprocess.run(["hcopy", "-r", ":Note", out], env=env, check=True)

Shell callers set HOME to the private temporary folder they already make and remove.
"""
import contextlib
import os
import shutil
import tempfile


@contextlib.contextmanager
def private(**extra):
    """The environment of this process with HOME an empty new folder (and EXTRA's variables);
    the folder and whatever hfsutils left in it go when the block ends."""
    home = tempfile.mkdtemp(prefix="hfshome-")
    try:
        yield dict(os.environ, HOME=home, **extra)
    finally:
        shutil.rmtree(home, ignore_errors=True)

