#!/usr/bin/env python3
"""Runs a GoogleTest executable whole, shuffled, in one process, as CTest's <executable>.WholeShuffled runs it.

    run-whole-tests.py <executable> [GoogleTest options...]

A test that crashes the process (an abort, a segmentation fault, an exit in the middle) would leave every test
the run had not reached without a result. Here the run goes on: the tests it did not reach run in a new process,
in the same shuffled manner (same seed), and so on after every crash. The crashed tests are named, each with how
its process ended, and so are the tests that failed; the exit status is 0 only when every test ran and passed.
"""

import os
import re
import signal
import subprocess
import sys

RUN = re.compile(r"^\[ RUN      \] (\S+)")
DONE = re.compile(r"^\[ +(OK|FAILED|SKIPPED) +\] (\S+)( \(|$)")
SEED = re.compile(r"Randomizing tests' orders with a seed of (\d+)")
# A single argument may not be longer than this (the kernel's limit is 128 KiB).
MAX_FILTER = 100_000


def listed_tests(exe, args):
    out = subprocess.run([exe, "--gtest_list_tests"] + args, check=True, capture_output=True, text=True).stdout
    tests, suite = [], None
    for line in out.splitlines():
        line = line.split("#", 1)[0].rstrip()  # a typed suite's comment
        if not line:
            continue
        if not line.startswith(" "):
            suite = line.strip()
        elif suite:
            tests.append(suite + line.strip())
    # Disabled tests are listed but not run.
    return [t for t in tests if not any(part.startswith("DISABLED_") for part in re.split(r"[./]", t))]


def how_it_ended(code):
    if code < 0:
        try:
            return "killed by " + signal.Signals(-code).name
        except ValueError:
            return "killed by signal %d" % -code
    return "exit status %d" % code


def run_once(exe, args, test_filter, seed):
    """One process over the tests the filter names; (tests with a result, failed tests, last test started
    without a result or None, exit code, seed used)."""
    cmd = [exe, "--gtest_shuffle"] + args
    if seed is not None:
        cmd.append("--gtest_random_seed=" + seed)
    if test_filter is not None:
        cmd.append("--gtest_filter=" + test_filter)
    done, failed, running = set(), [], None
    with subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, errors="replace") as p:
        for line in p.stdout:
            sys.stdout.write(line)
            sys.stdout.flush()
            if seed is None:
                m = SEED.search(line)
                if m:
                    seed = m.group(1)
            m = RUN.match(line)
            if m:
                running = m.group(1)
                continue
            m = DONE.match(line)
            if m and m.group(2) == running:
                done.add(running)
                if m.group(1) == "FAILED":
                    failed.append(running)
                running = None
        code = p.wait()
    return done, failed, running, code, seed


def main():
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    exe = sys.argv[1]
    filters = [a.split("=", 1)[1] for a in sys.argv[2:] if a.startswith("--gtest_filter=")]
    args = [a for a in sys.argv[2:] if not a.startswith("--gtest_filter=")]
    base_filter = filters[-1] if filters else None
    everything = listed_tests(exe, ["--gtest_filter=" + base_filter] if base_filter else [])
    remaining = set(everything)
    crashed, failed, seed, test_filter, status = [], [], None, base_filter, 0
    while True:
        done, run_failed, running, code, seed = run_once(exe, args, test_filter, seed)
        failed += run_failed
        remaining -= done
        if running is None:
            if code in (0, 1):
                # The process ran to its end: GoogleTest's own verdict (1 when a test failed).
                status = max(status, code)
            else:
                # It died between tests (a static object's destructor, a thread): nobody to blame, nothing to rerun.
                crashed.append(("(outside any test)", how_it_ended(code)))
                status = 1
            break
        # The process ended in the middle of a test: that test crashed, and the rest run on in a new process.
        crashed.append((running, how_it_ended(code)))
        remaining.discard(running)
        status = 1
        if not remaining:
            break
        rest = sorted(remaining)
        test_filter = ":".join(rest)
        if len(test_filter) > MAX_FILTER:
            test_filter = (base_filter or "*") + "-" + ":".join(sorted(set(everything) - remaining))
        print("\n[ CRASHED  ] %s (%s); the %d test%s it had not reached run on in a new process\n"
              % (running, how_it_ended(code), len(rest), "" if len(rest) == 1 else "s"), flush=True)
    if crashed or failed or remaining:
        print("\nThe whole run, shuffled with seed %s:" % seed)
        for name, how in crashed:
            print("[ CRASHED  ] %s (%s)" % (name, how))
        for name in failed:
            print("[  FAILED  ] %s" % name)
        if remaining:
            print("%d test%s had no result" % (len(remaining), "" if len(remaining) == 1 else "s"))
            status = status or 1
    return status


if __name__ == "__main__":
    sys.exit(main())
