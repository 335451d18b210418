#!/usr/bin/env python3
"""Runs the test suite (ctest with the given arguments) in a network of its own, in which listeners wait on the
guide's default server ports, and fails when anything connects to them: a test reaches only the servers it
starts itself, or a closed port, never a content server that happens to run on the machine. The suite's own
result is kept. Where no network of its own can be made, the suite runs as it is and the check is skipped."""

import os
import socket
import subprocess
import sys
import threading

DEFAULT_PORTS = (36145, 3000)
INSIDE = "GUIDE_PORT_CHECK_INSIDE"


def program_behind(peer_port, server_port):
    """The command line of the process whose socket has the given local port, or '?'."""
    inode = None
    for table in ("/proc/net/tcp", "/proc/net/tcp6"):
        with open(table) as lines:
            for line in list(lines)[1:]:
                fields = line.split()
                local, remote = fields[1], fields[2]
                if int(local.split(":")[1], 16) == peer_port and int(remote.split(":")[1], 16) == server_port:
                    inode = fields[9]
    if inode is None:
        return "(a program that had let go of the connection)"
    target = f"socket:[{inode}]"
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            for fd in os.listdir(f"/proc/{pid}/fd"):
                if os.readlink(f"/proc/{pid}/fd/{fd}") == target:
                    with open(f"/proc/{pid}/cmdline", "rb") as cmdline:
                        return cmdline.read().replace(b"\0", b" ").decode(errors="replace").strip()
        except OSError:
            continue
    return "(a program that had let go of the connection)"


def listen(port, connections, lock):
    server = socket.socket(socket.AF_INET6, socket.SOCK_STREAM)
    server.setsockopt(socket.IPPROTO_IPV6, socket.IPV6_V6ONLY, 0)
    server.bind(("::", port))
    server.listen(64)

    def accept():
        while True:
            connection, peer = server.accept()
            program = program_behind(peer[1], port)
            connection.close()
            with lock:
                connections.append((port, program))

    threading.Thread(target=accept, daemon=True).start()


def run_inside(arguments):
    subprocess.run(["ip", "link", "set", "lo", "up"], check=True)
    connections, lock = [], threading.Lock()
    for port in DEFAULT_PORTS:
        listen(port, connections, lock)
    status = subprocess.run(["ctest", "--preset", "default", *arguments]).returncode
    with lock:
        found = list(connections)
    if found:
        print(f"{len(found)} connections to the default server ports during the tests:")
        for port, program in found:
            print(f"  port {port}: {program}")
        return status or 1
    print(f"No test connected to the default server ports ({', '.join(map(str, DEFAULT_PORTS))}).")
    return status


def main():
    os.chdir(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    arguments = sys.argv[1:]
    if os.environ.get(INSIDE):
        return run_inside(arguments)
    isolate = ["unshare", "--net"] + ([] if os.geteuid() == 0 else ["--map-root-user"])
    probe = subprocess.run([*isolate, "ip", "link", "set", "lo", "up"], capture_output=True)
    if probe.returncode != 0:
        print("No network of its own can be made here: the tests run without the check of the default ports.")
        return subprocess.run(["ctest", "--preset", "default", *arguments]).returncode
    environment = dict(os.environ, **{INSIDE: "1"})
    return subprocess.run([*isolate, sys.executable, os.path.abspath(__file__), *arguments], env=environment).returncode


if __name__ == "__main__":
    sys.exit(main())
