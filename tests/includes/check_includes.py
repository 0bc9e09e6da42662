"""Unused includes of the native program, as include-what-you-use finds them.

    python3 check_includes.py BUILD_DIR SOURCE_DIR FOLDER...

Reads BUILD_DIR/compile_commands.json and runs include-what-you-use on each
source file under one of the FOLDERs (relative to SOURCE_DIR), which also
checks the header of the same name beside it (x.h for x.cpp). Fails, listing
them, when a file includes something of which it uses nothing. What the tool
would add (an include a file relies on through another) is not a fault
here: only removals are. Exit status 1 when anything is unused, 2 when the
tool cannot run.

Entries of a mingw-w64 compiler are read as the Windows build compiles
them: for that target, with that compiler's own header folders.
"""
import concurrent.futures
import json
import os
import pathlib
import re
import shlex
import shutil
import subprocess
import sys

SOURCE_SUFFIXES = (".cpp", ".cc", ".c")
# Which public header offers what the libraries' inner headers declare.
MAPPINGS = pathlib.Path(__file__).resolve().parent / "mappings.imp"
# "path/x.cpp should remove these lines:" then "- #include <y>  // lines 3-3"
# until a blank line.
REMOVE_HEAD = re.compile(r"^(?P<file>.+) should remove these lines:$")
REMOVE_LINE = re.compile(r"^- (?P<include>#\s*include\s*[<\"][^>\"]+[>\"])(?:\s*//\s*lines (?P<line>\d+))?")


def iwyu_program():
    for name in ("include-what-you-use", "iwyu"):
        found = shutil.which(name)
        if found:
            return found
    return None


def gcc_search_folders(compiler):
    """The folders `compiler` looks in for <...> headers, in its order."""
    probe = subprocess.run([compiler, "-xc++", "-E", "-v", os.devnull], capture_output=True, text=True)
    folders, inside = [], False
    for line in probe.stderr.splitlines():
        if line.startswith("#include <...> search starts here"):
            inside = True
        elif line.startswith("End of search list"):
            break
        elif inside:
            folders.append(line.strip())
    return folders


def tool_arguments(entry):
    """The compiler's arguments of one compile_commands entry, as the tool
    takes them: the compiler itself, the output and the source left out."""
    argv = entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])
    compiler, args, out = argv[0], [], []
    skip = False
    for arg in argv[1:]:
        if skip:
            skip = False
            continue
        if arg in ("-o", "-MF", "-MT", "-MQ"):
            skip = True
            continue
        if arg in ("-c", "-MD", "-MMD") or arg == entry["file"]:
            continue
        if arg.startswith("-W"):  # the tool's clang need not know the compiler's warnings
            continue
        args.append(arg)
    # The tool's clang (14) compiles coroutines but does not announce them,
    # so <coroutine> and asio would hide theirs from it.
    out += ["-Wno-builtin-macro-redefined", "-D__cpp_impl_coroutine=201902L",
            "-DASIO_HAS_CO_AWAIT=1", "-DASIO_HAS_STD_COROUTINE=1"]
    if "mingw32" in pathlib.Path(compiler).name:
        out += ["--target=x86_64-w64-mingw32", "-nostdinc++", "-nostdlibinc"]
        for folder in map(os.path.normpath, gcc_search_folders(compiler)):
            # GCC's own headers (intrinsics, fixed system headers) are for
            # GCC: clang's serve instead, as for clang's own mingw target.
            if "/lib/gcc/" in folder and re.search(r"/include(-fixed)?$", folder):
                continue
            out += ["-isystem", folder]
    return out + args


def unused_in(output, source_dir):
    """{file: [(line, include)]} that the tool's output says to remove, for
    files under `source_dir`."""
    found, current = {}, None
    for line in output.splitlines():
        head = REMOVE_HEAD.match(line)
        if head:
            path = pathlib.Path(head.group("file")).resolve()
            current = path if source_dir in path.parents else None
            continue
        if not line.strip():
            current = None
            continue
        if current is not None:
            removal = REMOVE_LINE.match(line)
            if removal:
                found.setdefault(current, []).append((int(removal.group("line") or 0), removal.group("include")))
    return found


def check(iwyu, entry, source_dir):
    command = [iwyu, "-Xiwyu", "--no_fwd_decls", "-Xiwyu", "--mapping_file=" + str(MAPPINGS),
               *tool_arguments(entry), entry["file"]]
    run = subprocess.run(command, capture_output=True, text=True, cwd=entry["directory"])
    output = run.stdout + run.stderr
    # The tool's exit status tells nothing of the includes; a file it could
    # not compile, or a run that ended without its verdict on the file, is
    # no pass.
    verdict = (f"The full include-list for {entry['file']}:" in output
               or f"({entry['file']} has correct #includes/fwd-decls)" in output)
    if run.returncode < 0 or " error: " in output or not verdict:
        return None, output[-4000:]
    return unused_in(output, source_dir), ""


def main(argv):
    if len(argv) < 4:
        print(__doc__)
        return 2
    build_dir, source_dir = pathlib.Path(argv[1]), pathlib.Path(argv[2]).resolve()
    folders = [source_dir / f for f in argv[3:]]
    iwyu = iwyu_program()
    if iwyu is None:
        print("include-what-you-use is not installed (Debian's iwyu; scripts/setup installs it)")
        return 2
    entries = json.loads((build_dir / "compile_commands.json").read_text())
    chosen, seen = [], set()
    for entry in entries:
        path = pathlib.Path(entry["directory"], entry["file"]).resolve()
        if path.suffix not in SOURCE_SUFFIXES or path in seen:
            continue
        if any(f == path.parent or f in path.parents for f in folders):
            seen.add(path)
            chosen.append(dict(entry, file=str(path)))
    if not chosen:
        print("no source of the compile database lies under " + ", ".join(map(str, folders)))
        return 2
    faults, broken = {}, []
    jobs = max(1, min(len(chosen), int(os.environ.get("QV_CHECK_JOBS", "2"))))
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        for entry, (found, error) in zip(chosen, pool.map(lambda e: check(iwyu, e, source_dir), chosen)):
            if found is None:
                broken.append((entry["file"], error))
            else:
                for path, lines in found.items():
                    faults.setdefault(path, set()).update(lines)
    for path, error in broken:
        print(f"{path}: the tool could not read it:\n{error}")
    for path in sorted(faults):
        for line, include in sorted(faults[path]):
            print(f"{path.relative_to(source_dir)}:{line}: unused: {include}")
    print(f"{len(chosen)} sources checked")
    if broken:
        return 2
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
