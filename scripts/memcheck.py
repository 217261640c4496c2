#!/usr/bin/env python3
"""valgrind memcheck over short runs of wisps; fails on any error that
happens in the project's own code: an invalid access or an uninitialised
value whose innermost frame is ours, or a block definitely lost that our
code allocated. What Mesa does inside its own calls is not ours to fix.

usage: memcheck.py WISPS SOURCE_ROOT SCRATCH
"""
import ctypes
import os
import subprocess
import sys
import time
import xml.etree.ElementTree as ElementTree


NOT_ERRORS = {"Leak_PossiblyLost", "Leak_StillReachable", "Leak_IndirectlyLost"}


def innermost_frame(error):
    """The first frame of the error's own stack that is not valgrind's
    replacement of malloc, memcpy and the like."""
    stack = error.find("stack")
    for frame in stack.iter("frame") if stack is not None else []:
        if "vgpreload" not in (frame.findtext("obj") or ""):
            return frame
    return None


def our_errors(xml_path, source_root):
    errors = []
    for error in ElementTree.parse(xml_path).getroot().iter("error"):
        if error.findtext("kind") in NOT_ERRORS:
            continue
        frame = innermost_frame(error)
        if frame is not None and (frame.findtext("dir") or "").startswith(source_root):
            errors.append(error.findtext("kind") + ": " +
                          (error.findtext("what") or error.findtext("xwhat/text") or "") +
                          f" at {frame.findtext('file')}:{frame.findtext('line')}")
    return errors


def memcheck(args, xml_path, environment):
    command = ["valgrind", "--tool=memcheck", "--leak-check=full",
               "--errors-for-leak-kinds=definite", "--xml=yes", f"--xml-file={xml_path}"] + args
    return subprocess.run(command, env=environment, stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL, timeout=900).returncode


def root_window(display_name):
    """The server's root window; a server slow to take its first client
    (a loaded machine) is asked again for a while before giving up."""
    xlib = ctypes.CDLL("libX11.so.6")
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    xlib.XDefaultRootWindow.restype = ctypes.c_ulong
    for _ in range(50):
        display = xlib.XOpenDisplay(display_name.encode())
        if display:
            return xlib.XDefaultRootWindow(display)
        time.sleep(0.2)
    sys.exit(f"memcheck: cannot open the X display {display_name}")


def window_run(wisps, scratch, environment):
    """A -window-id run on a private Xvfb, ended by SIGTERM after 3 s of frames."""
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "160x120x24",
                             "-nolisten", "tcp"], pass_fds=[write_end],
                            stderr=subprocess.DEVNULL)
    os.close(write_end)
    display = ":" + os.read(read_end, 16).decode().strip()
    os.close(read_end)
    try:
        env = dict(environment, DISPLAY=display)
        xml_path = f"{scratch}/window.xml"
        errors_path = f"{scratch}/window.stderr"
        with open(errors_path, "w") as errors:
            saver = subprocess.Popen(
                ["valgrind", "--tool=memcheck", "--leak-check=full",
                 "--errors-for-leak-kinds=definite", "--xml=yes", f"--xml-file={xml_path}", wisps,
                 "-window-id", hex(root_window(display))], env=env, stdout=subprocess.DEVNULL,
                stderr=errors)
            time.sleep(20)  # valgrind starts Mesa slowly; then a few seconds of frames
            saver.terminate()
            status = saver.wait(timeout=300)
        if status != 0:
            with open(errors_path) as errors:
                print(errors.read()[-2000:], end="")
        return status, xml_path
    finally:
        xvfb.kill()
        xvfb.wait()


def main():
    wisps, source_root, scratch = sys.argv[1], os.path.realpath(sys.argv[2]), sys.argv[3]
    environment = dict(os.environ, LP_NUM_THREADS="0")
    headless_xml = f"{scratch}/headless.xml"
    status = memcheck([wisps, "--headless", "--size", "64x64", "--frames", "30",
                       "--png", f"{scratch}/memcheck.png"], headless_xml, environment)
    failures = [] if status == 0 else [f"headless run exited {status}"]
    failures += our_errors(headless_xml, source_root)
    status, window_xml = window_run(wisps, scratch, environment)
    if status != 0:
        failures.append(f"-window-id run exited {status}")
    failures += our_errors(window_xml, source_root)
    for failure in failures:
        print("memcheck:", failure)
    if failures:
        sys.exit(1)
    print("memcheck: no errors in the project's code")


main()
