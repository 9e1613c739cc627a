#!/usr/bin/env python3
"""The README's test command beside one Release configure, build and test, in one run.

Each round clones the commit twice, afresh, and runs in one clone `scripts/run-tests` (the
four workflows, as CI runs them) and in the other `cmake --workflow --preset release` (one
Release configure, build and ctest of every test), one after the other, with the same
parallelism for both (CMAKE_BUILD_PARALLEL_LEVEL; the test presets run 8 tests at a time in
both). The order alternates between rounds, so that a busy moment hits both alike. Prints
each run's time, the processor time of all its processes (which other users of a shared
machine change less), the machine's load average around it and each workflow's configure,
build and test times (from the lines where `cmake --workflow` starts each step), then the
medians of the rounds' ratios.

    bench/test_command_bench.py [--commit HEAD] [--rounds 3] [--jobs 6] [--keep FOLDER]

The packages must be installed already (scripts/install-deps --tests): the test command
then skips apt. Takes about five minutes a round on a quiet 15-core machine.
"""
import argparse
import os
import re
import resource
import shutil
import statistics
import subprocess
import tempfile
import time

REPOSITORY = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

COMMANDS = {
    "scripts/run-tests": ["scripts/run-tests"],
    "release workflow": ["cmake", "--workflow", "--preset", "release"],
}


# The line that `cmake --workflow` prints as each of its steps starts.
STEP = re.compile(r'^Executing workflow step [0-9]+ of [0-9]+: ([a-z]+) preset "([^"]+)"')


def load():
    return os.getloadavg()[0]


def clone(commit, folder):
    subprocess.run(["git", "clone", "--quiet", "--no-checkout", REPOSITORY, folder], check=True)
    subprocess.run(["git", "-C", folder, "checkout", "--quiet", "--detach", commit], check=True)


def timed_run(name, commit, folder, jobs):
    """Seconds that the command took in a fresh clone, and the load averages around it."""
    shutil.rmtree(folder, ignore_errors=True)
    clone(commit, folder)
    env = dict(os.environ, CMAKE_BUILD_PARALLEL_LEVEL=str(jobs))
    before = load()
    cpu_before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.monotonic()
    steps = []  # (workflow, step, its start), from the workflows' own "Executing ..." lines
    with open(folder + ".log", "w") as log:
        with subprocess.Popen(COMMANDS[name], cwd=folder, env=env, stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, text=True, errors="replace") as running:
            for line in running.stdout:
                log.write(line)
                step = STEP.search(line)
                if step:
                    steps.append((step.group(2), step.group(1), time.monotonic()))
        returncode = running.returncode
    seconds = time.monotonic() - start
    ends = [started for _, _, started in steps[1:]] + [start + seconds]
    step_seconds = [(workflow, step, end - started) for (workflow, step, started), end in zip(steps, ends)]
    cpu_after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (cpu_after.ru_utime - cpu_before.ru_utime) + (cpu_after.ru_stime - cpu_before.ru_stime)
    if returncode != 0:  # still timed: a test that fails on a busy machine ends nothing early
        print("%s failed in %s (its output: %s.log)" % (name, folder, folder), flush=True)
    return seconds, cpu, before, load(), step_seconds


def step_table(step_seconds):
    """Each workflow's configure, build and test times, in one line each."""
    workflows = {}
    for workflow, step, seconds in step_seconds:
        workflows.setdefault(workflow, []).append("%s %.1f s" % (step, seconds))
    return "".join("    %-15s %s\n" % (workflow, ", ".join(steps)) for workflow, steps in workflows.items())


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--commit", default="HEAD", help="the commit to clone (default HEAD)")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--jobs", type=int, default=6, help="CMAKE_BUILD_PARALLEL_LEVEL for both (default 6)")
    parser.add_argument("--keep", help="a folder for the clones and their logs, kept afterwards")
    args = parser.parse_args()

    commit = subprocess.run(["git", "-C", REPOSITORY, "rev-parse", args.commit], check=True,
                            capture_output=True, text=True).stdout.strip()
    scratch = args.keep or tempfile.mkdtemp(prefix="test-command-bench-")
    os.makedirs(scratch, exist_ok=True)
    print("commit %s, %d rounds, CMAKE_BUILD_PARALLEL_LEVEL=%d, %d cores" %
          (commit[:12], args.rounds, args.jobs, os.cpu_count()), flush=True)
    ratios, cpu_ratios = [], []
    try:
        for round_number in range(args.rounds):
            names = list(COMMANDS)
            if round_number % 2:
                names.reverse()
            seconds, cpu = {}, {}
            for name in names:
                folder = os.path.join(scratch, name.replace("/", "-").replace(" ", "-"))
                seconds[name], cpu[name], before, after, steps = timed_run(name, commit, folder, args.jobs)
                print("round %d: %-18s %7.1f s, processor time %7.1f s  (load average %.1f before, %.1f after)\n%s" %
                      (round_number + 1, name, seconds[name], cpu[name], before, after, step_table(steps)),
                      end="", flush=True)
            ratios.append(seconds["scripts/run-tests"] / seconds["release workflow"])
            cpu_ratios.append(cpu["scripts/run-tests"] / cpu["release workflow"])
            print("round %d: ratio %.2f, of processor time %.2f" % (round_number + 1, ratios[-1], cpu_ratios[-1]),
                  flush=True)
    finally:
        if not args.keep:
            shutil.rmtree(scratch, ignore_errors=True)
    print("\nscripts/run-tests / one Release workflow: %.2f x (median of %d rounds: %s)" %
          (statistics.median(ratios), len(ratios), ", ".join("%.2f" % r for r in ratios)))
    print("the same in processor time (user and system, every process): %.2f x" % statistics.median(cpu_ratios))


if __name__ == "__main__":
    main()
