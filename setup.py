"""Builds the compiled engines of the Python module with the project's own
CMake build (the same sources, flags and libraries as the plug-in), then lets
setuptools install them beside the package's Python files."""
import os
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = os.path.dirname(os.path.abspath(__file__))
FRAME_SIZES = (4096, 1024)


class CMakeEngine(Extension):
    def __init__(self, frame_size):
        super().__init__(f"tovrask._engine_{frame_size}", sources=[])
        self.frame_size = frame_size


class BuildWithCMake(build_ext):
    def run(self):
        tree = os.path.join(os.path.abspath(self.build_temp), "cmake")
        os.makedirs(tree, exist_ok=True)
        subprocess.run(["cmake", "-S", ROOT, "-B", tree, "-DCMAKE_BUILD_TYPE=Release",
                        "-DTOVRASK_BUILD_TESTS=OFF", "-DTOVRASK_BUILD_BENCHMARKS=OFF",
                        f"-DTOVRASK_PYTHON={sys.executable}"], check=True)
        targets = [f"tovrask_python_{e.frame_size}" for e in self.extensions]
        subprocess.run(["cmake", "--build", tree, "-j", str(os.cpu_count() or 1),
                        "--target", *targets], check=True)
        for extension in self.extensions:
            built = os.path.join(tree, "python", "tovrask",
                                 os.path.basename(self.get_ext_filename(extension.name)))
            if not os.path.isfile(built):
                raise RuntimeError(f"the CMake build made no {built}: are python3-pybind11 "
                                   "and python3-dev installed (scripts/setup.sh)?")
            target = self.get_ext_fullpath(extension.name)
            os.makedirs(os.path.dirname(target), exist_ok=True)
            shutil.copyfile(built, target)
            shutil.copymode(built, target)


setup(ext_modules=[CMakeEngine(size) for size in FRAME_SIZES],
      cmdclass={"build_ext": BuildWithCMake},
      options={"build": {"build_base": os.path.join("build", "python-package")}})
