"""Reads what bench/profile left in a folder and prints the README's breakdowns as Markdown tables."""
import collections
import glob
import os
import re
import statistics
import sys

PERF_HZ = 4000


def median(values):
    return statistics.median(values) if values else None


def cell(ms, cpu=None):
    if ms is None:
        return "–"
    return f"{ms:.1f}" if cpu is None else f"{ms:.1f} ({cpu:.1f})"


def table(header, rows):
    print("| " + " | ".join(header) + " |")
    print("|" + "|".join("---" for _ in header) + "|")
    for row in rows:
        print("| " + " | ".join(str(c) for c in row) + " |")
    print()


# The start-up's steps: the call that ends each, in the game and in the reference (None: it has none).
STEPS = [
    ("program and libraries loaded", "libraries loaded", "libraries loaded"),
    ("video started: X connection, keyboard, input method", "< SDL_InitSubSystem 20", "< SDL_Init 20"),
    ("font renderer started", "< TTF_Init", "< TTF_Init"),
    ("font list read (a thread of its own)", "< FcConfigBuildFonts", None),
    ("first face open", "< TTF_OpenFont", "< TTF_OpenFont"),
    ("sound device open", "< Mix_OpenAudioDevice", "< Mix_OpenAudioDevice"),
    ("window made", "< SDL_CreateWindow", "< SDL_CreateWindow"),
    ("icon handed to the server", "< XChangeProperty (icon)", None),
    ("window mapped", "< SDL_ShowWindow", None),
    ("window surface", "< SDL_GetWindowSurface", "< SDL_GetWindowSurface"),
    ("first frame composed", "> SDL_UpdateWindowSurface", "> SDL_UpdateWindowSurface"),
    ("first frame on the X server", "< SDL_UpdateWindowSurface", "< SDL_UpdateWindowSurface"),
]
# Calls made many times: how many, and the time inside them.
REPEATED = [("font lookups (FcFontSort)", "FcFontSort"), ("faces opened", "TTF_OpenFont"),
            ("text lines drawn", "TTF_RenderUTF8_Blended")]


def read_timeline(path):
    events = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            parts = line.split(" ", 3)
            if len(parts) == 4:
                events.append((float(parts[0]), float(parts[1]), parts[3].strip()))
    return events


def timeline(folder, runs):
    per = {}
    for name in ("vusk", "reference"):
        marks = collections.defaultdict(list)
        repeated = collections.defaultdict(list)
        for run in range(1, runs + 1):
            path = os.path.join(folder, f"timeline_{name}.{run}")
            if not os.path.exists(path):
                continue
            events = read_timeline(path)
            # The last icon piece, the first of everything else.
            seen = {}
            for wall, cpu, step in events:
                if step not in seen or step == "< XChangeProperty (icon)":
                    seen[step] = (wall, cpu)
            for step, value in seen.items():
                marks[step].append(value)
            for label, call in REPEATED:
                count, inside, began = 0, 0.0, None
                for wall, _, step in events:
                    if step == "> " + call:
                        began = wall
                    elif step == "< " + call and began is not None:
                        count, inside, began = count + 1, inside + wall - began, None
                repeated[label].append((count, inside))
        per[name] = (marks, repeated)

    def at(name, step):
        values = per[name][0].get(step) if step else None
        if not values:
            return "–" if step is None else "after the first frame"
        return cell(median([v[0] for v in values]), median([v[1] for v in values]))

    rows = [(label, at("vusk", game), at("reference", ref)) for label, game, ref in STEPS]
    for label, _ in REPEATED:
        def summary(name):
            values = per[name][1].get(label, [])
            if not values:
                return "–"
            return f"{median([v[0] for v in values]):.0f} in {median([v[1] for v in values]):.1f} ms"
        rows.append((label, summary("vusk"), summary("reference")))
    print(f"Start-up, milliseconds from exec (process CPU time so far), median of {runs} runs:\n")
    table(("step ends", "Vusk", "SDL2+ttf+mixer"), rows)


def perf(folder, runs):
    per = {}
    for name in ("vusk", "reference"):
        counts = collections.defaultdict(list)
        for run in range(1, runs + 1):
            path = os.path.join(folder, f"perf_{name}.{run}.dso")
            if not os.path.exists(path):
                continue
            c = collections.Counter()
            with open(path, encoding="utf-8", errors="replace") as f:
                for line in f:
                    m = re.search(r"\(([^)]*)\)", line)
                    dso = os.path.basename(m.group(1)) if m else "?"
                    dso = re.sub(r"\.so[.0-9]*$", "", dso)
                    c["the kernel" if "kernel" in dso else dso] += 1
            for dso in set(c) | set(counts):
                counts[dso].append(c.get(dso, 0) * 1000.0 / PERF_HZ)
        per[name] = {dso: median(v) for dso, v in counts.items()}
    names = sorted(set(per["vusk"]) | set(per["reference"]),
                   key=lambda d: -max(per["vusk"].get(d, 0), per["reference"].get(d, 0)))
    rows, rest = [], [0.0, 0.0]
    for dso in names:
        v, r = per["vusk"].get(dso, 0), per["reference"].get(dso, 0)
        if len(rows) < 14:
            rows.append((dso, f"{v:.1f}", f"{r:.1f}"))
        else:
            rest[0] += v
            rest[1] += r
    rows.append(("everything else", f"{rest[0]:.1f}", f"{rest[1]:.1f}"))
    rows.append(("total", f"{sum(per['vusk'].values()):.1f}", f"{sum(per['reference'].values()):.1f}"))
    print(f"CPU until the first frame by library, ms (perf record at {PERF_HZ} Hz, median of {runs} runs; the "
          "profiler itself slows the start):\n")
    table(("library", "Vusk", "SDL2+ttf+mixer"), rows)


def read_mappings(path):
    values = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            kib, kind = line.rstrip("\n").split("\t", 1)
            values[kind] = int(kib)
    return values


def mappings(folder):
    first = read_mappings(os.path.join(folder, "mappings_first_frame_vusk.txt"))
    game = read_mappings(os.path.join(folder, "mappings_whole_game_scale1.txt"))
    ref = read_mappings(os.path.join(folder, "mappings_first_frame_reference.txt"))
    kinds = sorted((set(first) | set(game) | set(ref)) - {"total"},
                   key=lambda k: -max(first.get(k, 0), game.get(k, 0), ref.get(k, 0)))
    rows, rest = [], [0, 0, 0]
    for kind in kinds:
        values = (first.get(kind, 0), game.get(kind, 0), ref.get(kind, 0))
        if len(rows) < 16 or not kind.startswith("library") and max(values) >= 64:
            rows.append((kind,) + values)
        else:
            rest = [a + b for a, b in zip(rest, values)]
    rows.append(("other libraries",) + tuple(rest))
    rows.append(("total", first["total"], game["total"], ref["total"]))
    print("Resident memory by kind of mapping, KiB (/proc/PID/smaps): the game stopped at its first frame and "
          "just before Exit after a whole game; the reference stopped at its first frame:\n")
    table(("mapping", "Vusk, first frame", "Vusk, whole game", "SDL2+ttf+mixer"), rows)


# Frames that name a step of the program: the class library's and the game's, or else the library
# call the program made.
OURS = re.compile(r"^(vcl::|TForm1|TKelmo|main$)")


def site(stack):
    frames = [re.sub(r"\(.*", "", f).strip() for f in stack.split(";")]
    ours = [f for f in frames if OURS.match(f) and f != "main"]
    if ours:
        return " > ".join(ours[-2:])
    if "main" in frames:
        below = frames[frames.index("main") + 1:]
        return below[0] if below else "main"
    return "a thread: " + (frames[2] if len(frames) > 2 else frames[-1])


def heap(folder):
    per = {}
    for name in ("vusk", "reference"):
        sites = collections.Counter()
        with open(os.path.join(folder, f"heap_{name}.folded"), encoding="utf-8", errors="replace") as f:
            for line in f:
                stack, cost = line.rstrip("\n").rsplit(" ", 1)
                sites[site(stack)] += int(cost)
        per[name] = sites
    for name, title in (("vusk", "Vusk at its peak during a whole game"),
                        ("reference", "SDL2+ttf+mixer at its peak")):
        sites = per[name]
        total = sum(sites.values())
        rows = [(s, f"{v / 1024:.0f}") for s, v in sites.most_common(12) if v >= 4096]
        rows.append(("everything else", f"{(total - sum(v for _, v in sites.most_common(12) if v >= 4096)) / 1024:.0f}"))
        rows.append(("total", f"{total / 1024:.0f}"))
        print(f"Heap by allocation site, KiB (heaptrack), {title}:\n")
        table(("allocated in", "KiB"), rows)


def main():
    folder, runs = sys.argv[1], int(sys.argv[2])
    timeline(folder, runs)
    perf(folder, runs)
    mappings(folder)
    heap(folder)


if __name__ == "__main__":
    main()
