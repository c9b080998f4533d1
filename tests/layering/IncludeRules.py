#!/usr/bin/env python3
# Checks the include rules over the sources (the repository's top folder is
# the first argument, or the working directory):
#  1. FFmpeg headers (libav*/libsw*) are included only in orka/media (and the
#     bare floor programs of bench/baseline/, which link a library alone and
#     nothing of ours); SDL only in orka/shell, orka/gui, orka/audio (output)
#     and the tests.
#  2. No include in orka runs back up: a file in room R includes only rooms R
#     may link (the DEPS of CMakeLists.txt, closed transitively), and nothing
#     in orka includes lumo/ or program/.
#  3. In lumo, the document, effects and modifiers never include the editor,
#     and no editor room but the application (lumo/editor/app) includes it.
import os, pathlib, re, sys

if len(sys.argv) > 1:
    os.chdir(sys.argv[1])

# The rooms and what each may link, read from CMakeLists.txt's pyre_library lines.
deps = {}
cmake = pathlib.Path("CMakeLists.txt").read_text()
for m in re.finditer(r"pyre_library\(orka_(\w+)\s+orka/([\w/]+)(.*?)\)", cmake, re.S):
    words = m.group(3).split()
    linked = words[words.index("DEPS") + 1:] if "DEPS" in words else []
    if "SYSTEM_DEPS" in linked:
        linked = linked[:linked.index("SYSTEM_DEPS")]
    deps[m.group(2)] = [w[len("orka_"):] for w in linked if w.startswith("orka_")]
names = {d.split("/")[-1] if d != "pyre/device" else "device": d for d in deps}
deps = {room: [names.get(w, w) for w in linked] for room, linked in deps.items()}
def closure(room, seen=None):
    seen = set() if seen is None else seen
    for d in deps[room]:
        if d not in seen:
            seen.add(d); closure(d, seen)
    return seen | {room}
def room_of(rel):  # "orka/pyre/device/X.h" -> "pyre/device"
    parts = rel.split("/")[1:-1]
    return "/".join(parts) if "/".join(parts) in deps else parts[0]

bad = []
inc = re.compile(r'^\s*#\s*include\s*[<"]([^>"]+)[>"]')
for path in sorted(pathlib.Path(".").glob("**/*")):
    rel = path.as_posix()
    if path.suffix not in (".cpp", ".h") or not rel.startswith(
            ("orka/", "lumo/", "program/", "tools/", "tests/", "bench/", "fuzz/")):
        continue
    for n, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
        m = inc.match(line)
        if not m:
            continue
        target = m.group(1)
        if re.match(r"lib(av|sw)", target) and not rel.startswith(("orka/media/", "bench/baseline/")):
            bad.append(f"{rel}:{n}: FFmpeg outside orka/media: {target}")
        if target.startswith("SDL") and not rel.startswith(
                ("orka/shell/", "orka/gui/", "orka/audio/AudioOutput", "tests/")):
            bad.append(f"{rel}:{n}: SDL outside the shell, the GUI toolkit and audio output: {target}")
        if rel.startswith("orka/"):
            if target.startswith(("lumo/", "program/")):
                bad.append(f"{rel}:{n}: orka includes {target}")
            elif target.startswith("orka/"):
                allowed = closure(room_of(rel))
                if room_of(target) not in allowed:
                    bad.append(f"{rel}:{n}: {room_of(rel)} includes {target} (up)")
        if rel.startswith("lumo/") and target.startswith("lumo/editor/"):
            if not rel.startswith("lumo/editor/"):
                bad.append(f"{rel}:{n}: the document, effects and modifiers include the editor: {target}")
            elif target.startswith("lumo/editor/app/") and not rel.startswith("lumo/editor/app/"):
                bad.append(f"{rel}:{n}: an editor room includes the application: {target}")
print("\n".join(bad) if bad else "ok: FFmpeg only in orka/media, SDL only in shell/gui/audio output, "
      "no orka include runs up, no lumo room includes the editor's application")
sys.exit(1 if bad else 0)
