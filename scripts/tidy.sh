#!/bin/bash
# scripts/tidy.sh [FILE...]   runs clang-tidy with the project's .clang-tidy over every source of the linux preset,
#                             or over the named ones, and prints each finding once
# TIDY_PRESET, if set, names another preset whose sources to check instead, such as windows, android, macos or fuzz.
# CMAKE_BUILD_PARALLEL_LEVEL, if set, limits the build and clang-tidy to that many jobs.
# Third-party sources, the build folder and files generated into the tree are not checked, and findings in headers
# outside the tree, such as a cross compiler's platform headers, do not count. It needs the preset built, whose
# generated sources the others include, and builds it first.
set -euo pipefail
source "$(dirname "$0")/common.sh"
cd "$root"

preset=${TIDY_PRESET:-linux}
packages=(build sdk simulator viewer test bench)
case $preset in
windows | android) packages+=(cross) ;;
fuzz) packages+=(fuzz) ;;
esac
require_packages "${packages[@]}"
build "$preset"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# The compilation database, without GCC's precompiled headers, which clang cannot read: each translation unit includes
# a plain copy of its header instead. Nor does clang take GCC's choice of ARM's half-precision format, whose IEEE form
# is the only one that clang knows. A cross compiler is named for its target, which clang is told, and lends clang its
# C++ library, which clang cannot find for every target by itself. The warnings that the project's flags ask of clang
# count as findings too.
python3 - "build/$preset/compile_commands.json" "$scratch" "$root" "$@" <<'EOF'
import functools, json, os, pathlib, re, shlex, subprocess, sys

@functools.cache
def cross_arguments(compiler, language):
    target = subprocess.run([compiler, "-dumpmachine"], capture_output=True, text=True, check=True).stdout.strip()
    if not pathlib.Path(compiler).name.startswith(target + "-"):
        return []
    search = subprocess.run([compiler, "-x", language, "-E", "-v", os.devnull], capture_output=True, text=True,
                            check=True).stderr
    folders = search.split("#include <...> search starts here:\n")[1].split("End of search list.")[0].split()
    library = [f"-isystem{os.path.normpath(f)}" for f in folders if "/include/c++" in f]
    return [f"--target={target}", *(["-nostdinc++"] if library else []), *library]

database, scratch, root, *wanted = sys.argv[1:]
scratch = pathlib.Path(scratch)
wanted = {str(pathlib.Path(f).resolve()) for f in wanted}
entries, files = [], []
for entry in json.load(open(database)):
    path = pathlib.Path(entry["file"])
    arguments = shlex.split(entry["command"])
    for i, argument in enumerate(arguments[:-1]):
        if argument == "-include" and arguments[i + 1].endswith("cmake_pch.hxx"):
            header = pathlib.Path(arguments[i + 1])
            copy = scratch / "pch" / header.parent.name / header.name
            copy.parent.mkdir(parents=True, exist_ok=True)
            copy.write_text(header.read_text())
            arguments[i + 1] = str(copy)
    arguments = [a for a in arguments if a not in ("-Winvalid-pch", "-mfp16-format=ieee")]
    arguments[1:1] = cross_arguments(arguments[0], "c" if path.suffix == ".c" else "c++")
    entry["command"] = shlex.join(arguments)
    entries.append(entry)
    inside = path.is_relative_to(root) and not path.is_relative_to(pathlib.Path(root) / "build")
    if not inside or str(path) in files or (wanted and str(path) not in wanted):
        continue
    with open(path, errors="replace") as source:
        if re.match(r"//.*\bGenerated\b.*do not edit", source.readline()):
            continue
    files.append(str(path))
json.dump(entries, open(scratch / "compile_commands.json", "w"))
(scratch / "files").write_text("".join(f + "\0" for f in files))
EOF

# One log per translation unit; a header's findings appear once for every unit that includes it. A unit that clang-tidy
# could not process at all fails the run even when it left no finding to print; its findings alone, which the next step
# counts, do not fail the unit.
status=0
xargs -0 -P "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" -I{} sh -c 'clang-tidy-16 --quiet -p "$1" --warnings-as-errors=-* \
  --extra-arg=-Wno-error --extra-arg=-Wno-unknown-warning-option "$2" >"$1/$(echo "$2" | md5sum | cut -c1-32).log" 2>&1' \
  sh "$scratch" {} <"$scratch/files" || status=$?

# A finding in a header outside the tree is not one in our code, even when clang-tidy keeps it for a note that points
# into the tree: the Windows headers, for one, define again the result codes that sdk/base/result.h may define first.
python3 - "$scratch" "$root" <<'EOF'
import pathlib, re, sys

scratch, root = pathlib.Path(sys.argv[1]), sys.argv[2] + "/"
finding = re.compile(r"^\S+:\d+:\d+: (warning|error): ")
seen, count = set(), 0
for log in sorted(scratch.glob("*.log")):
    block = []
    for line in log.read_text(errors="replace").splitlines() + [""]:
        if finding.match(line) or not line or re.match(r"^\d+ (warnings?|errors?) (generated|treated)", line):
            if block and block[0].startswith(root) and block[0] not in seen and finding.match(block[0]):
                seen.add(block[0])
                count += 1
                print("\n".join(block).replace(root, ""))
            block = [line] if finding.match(line) else []
        elif block:
            block.append(line)
print(f"clang-tidy: {count} finding{'s' * (count != 1)}", file=sys.stderr)
sys.exit(1 if count else 0)
EOF
exit $status
