#!/usr/bin/env python3
"""Every code sample of a document (a README in Markdown or a manual page in roff) builds.

The samples are the READMEs' fenced blocks (``` or ~~~) and the manual pages' .EX/.EE blocks. What each is
comes from a marker just before it: in Markdown an HTML comment on the line before the fence,
in roff a comment among the requests before .EX:

    <!-- sample: c project=game -->               .\\" sample: c project=game

    sample: KIND [project=NAME] [file=NAME] [fragment=WRAPPER]

KIND is one of
    output   what a program writes or prints (a header, a message), or a part of a file of
             the package shown as it is: skipped
    usage    a command's synopsis, with placeholders: skipped
    shell    shell commands: checked by bash -n
    c, cpp   a C or C++ source: a whole program, or with fragment=main the statements of one,
             put inside main() between vga_open() and vga_close(), after
             #include <pixhdr/vga.h> (WRAPPERS below)
    cmake    a CMakeLists.txt; with fragment=project the commands after
             cmake_minimum_required(VERSION 3.25) and project(sample C CXX)

A README block without a marker takes its kind from the fence's language: sh and bash are
shell, c is c, cpp and c++ are cpp, cmake is cmake. Any other block without a marker fails the test,
with one line naming the document and the line, so that no new block slips by unchecked.

The blocks of one document with the same project= make one CMake project (C and C++ blocks
as file=, by default main.c or main.cpp); a block without project= is a project of its own.
A project without a CMake block gets one that builds main.c (or main.cpp) and links
pixhdr::vga. Sources that the CMake code names and no block gives are written as a program
that includes every header the pixhdr functions of the project make. The pictures it names
come from examples/game where a picture of that name is there, else a small fixture
(tests/consumer/stripes.png; samples/peace.raw for an HSI Raw file). Each project is
configured and built against the installed package, C and C++ under strict warnings; one
whose sources include <pixhdr/vga.h> is built for DOS too, with the installed toolchain file.

    document_samples.py --document README.md --source ROOT --prefix PREFIX --scratch DIR
                        [--dos-toolchain FILE] [--generator NAME] [--cxx-compiler PATH]
"""
import argparse
import os
import re
import shutil
import subprocess
import sys

KINDS = ("output", "usage", "shell", "c", "cpp", "cmake")
KEYS = ("project", "file", "fragment")
FENCE_KINDS = {"sh": "shell", "bash": "shell", "c": "c", "cpp": "cpp", "c++": "cpp", "cmake": "cmake"}
WARNINGS = "-Wall -Wextra -Wpedantic -Wconversion -Werror"

# The stated wrappers of fragments, by kind and name: the text before and after the block.
WRAPPERS = {
    ("c", "main"): ("#include <pixhdr/vga.h>\n\nint main(void)\n{\n    vga_open();\n",
                    "    vga_close();\n    return 0;\n}\n"),
    ("cpp", "main"): ("#include <pixhdr/vga.h>\n\nint main()\n{\n    vga_open();\n",
                      "    vga_close();\n    return 0;\n}\n"),
    ("cmake", "project"): ("cmake_minimum_required(VERSION 3.25)\nproject(sample C CXX)\n", ""),
}
PICTURE = re.compile(r"(?<![\w${}/.-])([\w-]+\.(?:png|gif|bmp|pcx|tga|jpe?g|qoi|iff|ilbm|lbm|raw))\b")


class Refusal(Exception):
    """One line naming the document and the line of the block that is wrong."""


class Block:
    def __init__(self, line, text, marker, language=None):
        self.line = line          # the line of its fence or .EX, counted from 1
        self.text = text
        self.marker = marker      # the marker's text after "sample:", or None
        self.language = language  # a fence's language


# ---------------------------------------------------------------- reading the documents

def markdown_blocks(lines):
    blocks = []
    i = 0
    while i < len(lines):
        opening = re.match(r"^(\s*)(`{3,}|~{3,})\s*([^\s`{]*)", lines[i])
        if not opening:
            i += 1
            continue
        indent, fence, language = len(opening.group(1)), opening.group(2), opening.group(3).lower()
        previous = next((lines[j] for j in range(i - 1, -1, -1) if lines[j].strip()), "")
        marker = re.match(r"^\s*<!--\s*sample:(.*?)-->\s*$", previous)
        start = i + 1
        i += 1
        closing = re.compile(r"^\s*%s%s*\s*$" % (re.escape(fence), re.escape(fence[0])))
        while i < len(lines) and not closing.match(lines[i]):
            i += 1
        if i == len(lines):
            raise Refusal("%d: a code block that is never closed" % start)
        text = "".join(line[indent:] if not line[:indent].strip() else line.lstrip() for line in lines[start:i])
        blocks.append(Block(start, text, marker.group(1) if marker else None, language))
        i += 1
    return blocks


ROFF_ESCAPES = [(r"\(em", "\u2014"), (r"\(en", "\u2013"), (r"\(mu", "\u00d7"), (r"\(dq", '"'), (r"\(aq", "'"),
                (r"\(ga", "`"), (r"\(ti", "~"), (r"\(ha", "^"), (r"\(bu", "\u2022"), (r"\-", "-"), (r"\ ", " "),
                (r"\~", " "), (r"\|", ""), (r"\^", ""), (r"\&", ""), (r"\c", "")]


def roff_text(line):
    """A line of an .EX block as the reader sees it: fonts dropped, escapes turned into text."""
    line = re.sub(r"\\f(\[[^]]*\]|\(..|.)", "", line)
    out = []
    i = 0
    while i < len(line):
        if line[i] != "\\":
            out.append(line[i])
            i += 1
            continue
        if line.startswith("\\e", i) or line.startswith("\\\\", i):
            out.append("\\")
            i += 2
            continue
        for escape, text in ROFF_ESCAPES:
            if line.startswith(escape, i):
                out.append(text)
                i += len(escape)
                break
        else:
            raise Refusal("an escape %r that this test does not know" % line[i:i + 3])
    return "".join(out)


def roff_blocks(lines):
    blocks = []
    i = 0
    while i < len(lines):
        if lines[i].rstrip() != ".EX":
            i += 1
            continue
        marker = None
        j = i - 1
        while j >= 0 and lines[j].startswith((".", "'")):
            found = re.match(r'^\.\s*\\"\s*sample:(.*)$', lines[j])
            if found and marker is None:
                marker = found.group(1)
            j -= 1
        start = i + 1
        i += 1
        text = []
        while i < len(lines) and lines[i].rstrip() != ".EE":
            if not lines[i].startswith((".", "'")):
                try:
                    text.append(roff_text(lines[i].rstrip("\n")) + "\n")
                except Refusal as refusal:
                    raise Refusal("%d: %s" % (i + 1, refusal))
            i += 1
        if i == len(lines):
            raise Refusal("%d: an .EX block with no .EE" % start)
        blocks.append(Block(start, "".join(text), marker))
        i += 1
    return blocks


class Sample:
    def __init__(self, block, kind, options):
        self.line = block.line
        self.text = block.text
        self.kind = kind
        self.project = options.get("project")
        self.file = options.get("file")
        self.fragment = options.get("fragment")


def sample_of(block):
    if block.marker is None:
        kind = FENCE_KINDS.get(block.language or "")
        if kind is None:
            what = "a ```%s block" % block.language if block.language else "a block"
            raise Refusal("%d: %s of no known kind: mark it <!-- sample: KIND --> (roff: .\\\" sample: KIND), "
                          "KIND one of %s" % (block.line, what, ", ".join(KINDS)))
        return Sample(block, kind, {})
    words = block.marker.split()
    if not words or words[0] not in KINDS:
        raise Refusal("%d: the marker 'sample: %s' names no kind of %s" % (
            block.line, block.marker.strip(), ", ".join(KINDS)))
    options = {}
    for word in words[1:]:
        key, equals, value = word.partition("=")
        if key not in KEYS or not equals or not value:
            raise Refusal("%d: the marker's %r is none of %s" % (block.line, word, ", ".join(k + "=..." for k in KEYS)))
        options[key] = value
    sample = Sample(block, words[0], options)
    if sample.fragment and (sample.kind, sample.fragment) not in WRAPPERS:
        raise Refusal("%d: a %s sample has no wrapper %r: there are %s" % (
            block.line, sample.kind, sample.fragment,
            ", ".join("%s=%s" % key for key in WRAPPERS)))
    if (sample.project or sample.file) and sample.kind not in ("c", "cpp", "cmake"):
        raise Refusal("%d: a %s sample belongs to no project" % (block.line, sample.kind))
    return sample


def read_samples(path):
    """The samples, and a line for each block that is wrong."""
    with open(path, encoding="utf-8") as document:
        lines = document.readlines()
    blocks = markdown_blocks(lines) if path.endswith(".md") else roff_blocks(lines)
    samples, refusals = [], []
    for block in blocks:
        try:
            samples.append(sample_of(block))
        except Refusal as refusal:
            refusals.append(str(refusal))
    return samples, refusals


# ---------------------------------------------------------------- building

def run(command, cwd, env=None):
    result = subprocess.run(command, cwd=cwd, env=env, capture_output=True, text=True)
    return result.returncode, result.stdout + result.stderr


def first_error(log):
    lines = log.splitlines()
    for i, line in enumerate(lines):
        if "Configuring incomplete" in line:
            continue
        if line.startswith("CMake Error"):
            following = next((rest.strip() for rest in lines[i + 1:] if rest.strip()), "")
            return line.strip() + " " + following
        if re.search(r"error|undefined reference|No such file|^pixhdr: ", line):
            return line.strip()
    lines = [line for line in log.splitlines() if line.strip()]
    return lines[-1].strip() if lines else "(no output)"


def wrapped(sample):
    if not sample.fragment:
        return sample.text
    before, after = WRAPPERS[(sample.kind, sample.fragment)]
    if sample.kind in ("c", "cpp"):
        return before + "".join("    " + line if line.strip() else line for line in sample.text.splitlines(True)) + after
    return before + sample.text + after


def generated_headers(cmake):
    """The headers that the pixhdr functions of `cmake` make for a program to include."""
    headers = []
    for call in re.finditer(r"pixhdr_add_(header|picture)\s*\(([^)]*)\)", cmake):
        words = call.group(2).split()
        if call.group(1) == "header" and len(words) >= 3:
            headers.append(words[2])
        elif call.group(1) == "picture" and "NAME" in words[:-1]:
            headers.append(words[words.index("NAME") + 1] + ".h")
    return headers


def missing_sources(cmake, files):
    """A stand-in for each source that the CMake code names and no block gives."""
    stubs = {}
    includes = "".join('#include "%s"\n' % header for header in generated_headers(cmake))
    for call in re.finditer(r"add_(?:executable|library)\s*\(\s*\S+([^)]*)\)", cmake):
        for source in call.group(1).split():
            if re.search(r"\.(c|cc|cpp|cxx)$", source) and source not in files:
                stubs[source] = includes + ("int main(void)\n{\n    return 0;\n}\n" if source.endswith(".c")
                                            else "int main()\n{\n    return 0;\n}\n")
    return stubs


class Project:
    def __init__(self, name, samples):
        self.name = name
        self.samples = samples
        self.lines = ",".join(str(s.line) for s in samples)


def projects_of(samples):
    projects = {}
    for sample in samples:
        if sample.kind not in ("c", "cpp", "cmake"):
            continue
        name = sample.project or "line%d" % sample.line
        projects.setdefault(name, []).append(sample)
    return [Project(name, members) for name, members in projects.items()]


def project_files(project):
    files = {}
    cmake = None
    for sample in project.samples:
        if sample.kind == "cmake":
            if cmake is not None:
                raise Refusal("%d: a second CMake block for the project %s" % (sample.line, project.name))
            cmake = wrapped(sample)
            if not re.search(r"^\s*project\s*\(", cmake, re.MULTILINE):
                raise Refusal("%d: a CMake block with no project(): mark it fragment=project" % sample.line)
            continue
        name = sample.file or ("main.c" if sample.kind == "c" else "main.cpp")
        if name in files:
            raise Refusal("%d: a second %s for the project %s" % (sample.line, name, project.name))
        files[name] = wrapped(sample)
    if cmake is None:
        sources = " ".join(sorted(files))
        language = "CXX" if all(name.endswith("cpp") for name in files) else "C"
        cmake = ("cmake_minimum_required(VERSION 3.25)\nproject(sample %s)\nfind_package(pixhdr CONFIG REQUIRED)\n"
                 "add_executable(sample %s)\ntarget_link_libraries(sample PRIVATE pixhdr::vga)\n" % (language, sources))
    files.update(missing_sources(cmake, files))
    files["CMakeLists.txt"] = cmake
    return files


def picture_for(name, source):
    own = os.path.join(source, "examples", "game", name)
    if os.path.isfile(own):
        return own
    if name.endswith(".raw"):
        return os.path.join(source, "samples", "peace.raw")
    return os.path.join(source, "tests", "consumer", "stripes.png")


def build(project, args, folder):
    """Nothing when the project builds; else the reason, in one line and the log."""
    files = project_files(project)
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    for name, text in files.items():
        with open(os.path.join(folder, name), "w", encoding="utf-8") as out:
            out.write(text)
    for picture in sorted(set(PICTURE.findall(files["CMakeLists.txt"]))):
        shutil.copyfile(picture_for(picture, args.source), os.path.join(folder, picture))

    uses_kit = any(re.search(r'#\s*include\s*[<"]pixhdr/vga\.h[>"]', text)
                   for name, text in files.items() if name != "CMakeLists.txt")
    builds = [("Linux", ["-DCMAKE_C_FLAGS=" + WARNINGS, "-DCMAKE_CXX_FLAGS=" + WARNINGS] +
               (["-DCMAKE_CXX_COMPILER=" + args.cxx_compiler] if args.cxx_compiler else []), {})]
    if uses_kit and args.dos_toolchain:
        builds.append(("DOS", ["--toolchain", args.dos_toolchain], {"CFLAGS": WARNINGS, "CXXFLAGS": WARNINGS}))
    for platform, options, flags in builds:
        tree = os.path.join(folder, "build-" + platform.lower())
        env = dict(os.environ, **flags)
        status, log = run(["cmake", "-S", folder, "-B", tree, "-G", args.generator,
                           "-DCMAKE_PREFIX_PATH=" + args.prefix] + options, folder, env)
        if status == 0:
            status, log = run(["cmake", "--build", tree], folder, env)
        if status != 0:
            return "does not build for %s: %s" % (platform, first_error(log)), log
    return None


def check_shell(sample):
    result = subprocess.run(["bash", "-n"], input=sample.text, capture_output=True, text=True)
    if result.returncode != 0:
        return first_error(result.stderr.replace("bash: line ", "line "))
    return None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--document", required=True)
    parser.add_argument("--source", required=True, help="the source tree, for the pictures")
    parser.add_argument("--prefix", required=True, help="where pixhdr is installed")
    parser.add_argument("--scratch", required=True)
    parser.add_argument("--dos-toolchain")
    parser.add_argument("--generator", default="Unix Makefiles")
    parser.add_argument("--cxx-compiler")
    args = parser.parse_args()
    for path in ("document", "source", "prefix", "scratch", "dos_toolchain"):
        if getattr(args, path):
            setattr(args, path, os.path.abspath(getattr(args, path)))
    shown = os.path.relpath(args.document, args.source)

    try:
        samples, refusals = read_samples(args.document)
    except Refusal as refusal:
        print("FAIL %s:%s" % (shown, refusal))
        return 1
    for refusal in refusals:
        print("FAIL %s:%s" % (shown, refusal))
    failures = len(refusals)
    for sample in samples:
        if sample.kind == "shell":
            reason = check_shell(sample)
            if reason:
                print("FAIL %s:%d: the shell sample is not valid shell: %s" % (shown, sample.line, reason))
                failures += 1
    projects = projects_of(samples)
    for project in projects:
        try:
            failed = build(project, args, os.path.join(args.scratch, project.name))
        except Refusal as refusal:
            print("FAIL %s:%s" % (shown, refusal))
            failures += 1
            continue
        if failed:
            reason, log = failed
            print("FAIL %s:%s: the project %s %s" % (shown, project.lines, project.name, reason))
            print("    " + "\n    ".join(log.strip().splitlines()[-40:]), file=sys.stderr)
            failures += 1
    counts = {kind: sum(1 for s in samples if s.kind == kind) for kind in KINDS}
    print("%s: %s; %d projects%s" % (
        shown, ", ".join("%d %s" % (n, kind) for kind, n in counts.items() if n) or "no samples", len(projects),
        "" if args.dos_toolchain else " (no DOS toolchain: built for Linux only)"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
