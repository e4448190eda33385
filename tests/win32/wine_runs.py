"""What the Windows tests under Wine share: the X tools the window tests drive, and a fresh
folder for each test's run below the build's tests/output/runs."""

import os
import shutil
import tempfile
import unittest


def require_x_tools():
    """Skips the calling test class where Xvfb, xdotool or ImageMagick's import is missing."""
    for tool in ("Xvfb", "xdotool", "import"):
        if shutil.which(tool) is None:
            raise unittest.SkipTest(tool + " is not installed (scripts/deps.sh windows)")


def run_folder(build, prefix):
    """A new folder for one run, named PREFIX-<random> in BUILD/tests/output/runs."""
    runs = os.path.join(build, "tests", "output", "runs")
    os.makedirs(runs, exist_ok=True)
    return tempfile.mkdtemp(prefix=prefix + "-", dir=runs)
