"""Reads the benchmark results that bench/run left in a folder and prints the one table."""
import json
import os
import sys


def load(folder, name):
    with open(os.path.join(folder, name), encoding="utf-8") as f:
        return json.load(f)["benchmarks"]


def find(results, name, aggregate=None):
    """The entry of a benchmark: its median when it ran repeated, else its one run."""
    for entry in results:
        base = entry.get("run_name", entry["name"])
        if base.split("/")[0] != name:
            continue
        if entry.get("error_occurred"):
            raise SystemExit(f"{name} failed: {entry.get('error_message')}")
        if aggregate is None and entry.get("run_type") == "iteration":
            return entry
        if aggregate is not None and entry.get("aggregate_name") == aggregate:
            return entry
    raise KeyError(f"no result for {name}")


def find_arg(results, name, arg):
    """The one run of a benchmark given that argument."""
    for entry in results:
        parts = entry.get("run_name", entry["name"]).split("/")
        if parts[0] == name and len(parts) > 1 and parts[1] == str(arg):
            if entry.get("error_occurred"):
                raise SystemExit(f"{name}/{arg} failed: {entry.get('error_message')}")
            return entry
    raise KeyError(f"no result for {name}/{arg}")


def us(entry, field):
    """A time field of an entry, in microseconds."""
    scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}[entry["time_unit"]]
    return entry[field] * scale


def main():
    folder = sys.argv[1]
    offscreen = load(folder, "compose_offscreen.json")
    x11 = load(folder, "compose_x11.json")
    x11_scale2 = load(folder, "compose_x11_scale2.json")
    move = load(folder, "move_x11.json")
    sound = load(folder, "sound.json")
    sound_server = load(folder, "sound_server.json")
    process = load(folder, "process.json")
    start = find(process, "BM_StartUp")
    exits = find(process, "BM_Exit")
    game = find_arg(process, "BM_WholeGame", 1)
    game2 = find_arg(process, "BM_WholeGame", 2)
    ref2 = find(process, "BM_ReferenceScale2")
    content = game["content_mb"]
    # What the game may hold: the reference's peak with a twentieth to spare, and the content.
    allowance = 1.05 * start["ref_full_rss_mb"] + content
    allowance2 = 1.05 * ref2["ref_full_rss_mb"] + content
    ticker = find(process, "BM_ReferenceTicker")
    river = find(process, "BM_ReferenceRiver")
    wl = find(load(folder, "wayland.json"), "BM_WaylandSession")

    def size_kib(name):
        with open(os.path.join(folder, name), encoding="utf-8") as f:
            return int(f.read()) / 1024

    memcpy = us(find(offscreen, "BM_MemcpyFrame", "median"), "cpu_time")
    rows = [
        # figure, unit, vusk, reference name, reference, kind of target, target
        ("Compose, whole window, all visible", "us",
         us(find(offscreen, "BM_VuskRepaint", "median"), "cpu_time"),
         "memcpy of a frame", memcpy, "ratio", 1.5),
        ("  direct-SDL compose (info)", "us",
         us(find(offscreen, "BM_ReferenceRepaint", "median"), "cpu_time"),
         "memcpy of a frame", memcpy, "info", None),
        ("  direct SDL, layers below sheep kept (info)", "us",
         us(find(offscreen, "BM_ReferenceRepaintOverBackground", "median"), "cpu_time"),
         "memcpy of a frame", memcpy, "info", None),
        ("Repaint = compose + present", "us",
         us(find(x11, "BM_VuskRepaint", "median"), "real_time"),
         "direct-SDL repaint", us(find(x11, "BM_ReferenceRepaint", "median"), "real_time"), "ratio", 1.2),
        ("  present alone (info)", "us", us(find(x11, "BM_PresentOnly", "median"), "real_time"),
         "", None, "info", None),
        ("Repaint at scale 2 (1880 x 930)", "us",
         us(find(x11_scale2, "BM_VuskRepaint", "median"), "real_time"),
         "direct SDL + SDL_BlitScaled", us(find(x11_scale2, "BM_ReferenceBlitScaled", "median"), "real_time"),
         "ratio", 1.2),
        ("Move: CellMouseDown, no bleat", "ms", us(find(move, "BM_VuskMove", "median"), "real_time") / 1000,
         "", None, "below", 2.0),
        ("Start-up, exec to first frame", "ms", start["vusk_ms"],
         "SDL2+ttf+mixer", start["ref_full_ms"], "ratio", 1.15),
        ("CPU used until the first frame", "ms", start["vusk_cpu_ms"],
         "SDL2+ttf+mixer", start["ref_full_cpu_ms"], "ratio", 1.2),
        ("  bare SDL2 window (info)", "ms", start["ref_window_ms"], "", None, "info", None),
        ("Exit, click to end of process", "ms", exits["vusk_ms"],
         "SDL2+ttf+mixer, tidy", exits["ref_full_ms"], "max", 50.0),
        ("  exit after a whole game (info)", "ms", game["exit_ms"], "", None, "info", None),
        ("Idle CPU 10 s, main thread", "ms", game["idle_main_ms"], "", None, "max", 5.0),
        ("Idle CPU 10 s, whole process (river)", "ms", game["idle_process_ms"],
         "mixer looping a sound", river["process_ms"], "max", 5.0),
        ("Scatter CPU 10 s, main thread", "ms", game["scatter_main_ms"],
         "10 Hz direct-SDL loop", ticker["cpu_ms"], "ratio", 1.5),
        ("  scatter, whole process (info)", "ms", game["scatter_process_ms"],
         "10 Hz direct-SDL loop", ticker["cpu_ms"], "info", None),
        ("Peak memory (max RSS), whole game", "MiB", game["peak_rss_mb"],
         f"1.05 x SDL2+ttf+mixer ({start['ref_full_rss_mb']:.3g}) + content", allowance, "ratio", 1.0),
        ("  content: pictures + river (info)", "MiB", content, "", None, "info", None),
        ("  decoded pictures (info)", "MiB", game["content_pictures_mb"], "", None, "info", None),
        ("  river at the device's format (info)", "MiB", game["content_river_mb"], "", None, "info", None),
        ("  at scale 2, whole game (info)", "MiB", game2["peak_rss_mb"],
         f"1.05 x SDL2+ttf+mixer at scale 2 ({ref2['ref_full_rss_mb']:.3g}) + content", allowance2, "info", None),
        ("  at the first frame (info)", "MiB", start["vusk_first_frame_rss_mb"],
         "bare SDL2 window", start["ref_window_rss_mb"], "info", None),
        ("Bleat call to first mix, dummy driver, first (info)", "ms",
         us(find(sound, "BM_BleatFirst"), "real_time") / 1000, "", None, "info", None),
        ("  again (info)", "ms", us(find(sound, "BM_BleatAgain"), "real_time") / 1000, "", None, "info", None),
    ]
    for server, frames in (("PulseAudio", 2048), ("PipeWire", 1024)):
        s = find(sound_server, "BM_Sound" + server)
        e = find(sound_server, "BM_Exit" + server)
        ref_name = f"SDL2_mixer, {frames} frames"
        rows += [
            (f"Press to bleat heard, {server}, worst of 10", "ms", s["vusk_latency_max_ms"],
             ref_name, s["ref_latency_max_ms"], "max", 50.0),
            ("  median (info)", "ms", s["vusk_latency_ms"], ref_name, s["ref_latency_ms"], "info", None),
        ]
        if server == "PulseAudio":
            rows.append((f"Dropouts a minute, one core busy, {server}", "/min", s["vusk_dropouts_per_min"],
                         ref_name, s["ref_dropouts_per_min"], "max", 0.0))
        else:
            for when in ("Calm", "Busy"):
                m = find(sound_server, "BM_PipeWireMinutes" + when)
                label = "calm" if when == "Calm" else "one core busy"
                rows += [
                    (f"Breaks in 4 x 1 min of river, {server}, {label}", "", m["vusk_breaks"],
                     ref_name, m["ref_breaks"], "atmost", None),
                    (f"  late cycles of its node (pw-top ERR), {label}", "", m["vusk_late_cycles"],
                     ref_name, m["ref_late_cycles"], "atmost", None),
                    (f"  breaks where the recorder missed a cycle, {label} (info)", "",
                     m["vusk_breaks_at_recorder_miss"], ref_name, m["ref_breaks_at_recorder_miss"], "info", None),
                    (f"  cycles the recorder missed, {label} (info)", "", m["vusk_recorder_late_cycles"],
                     ref_name, m["ref_recorder_late_cycles"], "info", None),
                ]
        rows += [
            (f"  CPU 10 s of river, game, {server} (info)", "ms", s["vusk_cpu_ms"],
             ref_name, s["ref_cpu_ms"], "info", None),
            (f"  CPU 10 s of river, the server, {server} (info)", "ms", s["vusk_server_cpu_ms"],
             ref_name, s["ref_server_cpu_ms"], "info", None),
            (f"Exit, click to end of process, {server}, median of 5", "ms", e["vusk_exit_ms"],
             ref_name + ", tidy", e["ref_exit_ms"], "max", 50.0),
            ("  worst of 5 (info)", "ms", e["vusk_exit_max_ms"], "", None, "info", None),
        ]
    x11_name = "same game, X11 via Xwayland"
    wl_ref_name = "least SDL2 window, Wayland"
    rows += [
        ("Wayland: exec to picture on screen", "ms", wl["game_wayland_visible_ms"],
         x11_name, wl["game_x11_visible_ms"], "ratio", 1.0),
        ("  against the least SDL2 window", "ms", wl["game_wayland_visible_ms"],
         wl_ref_name, wl["ref_wayland_visible_ms"], "ratio", 1.0),
        ("  least SDL2 window, Xwayland (info)", "ms", wl["ref_x11_visible_ms"], "", None, "info", None),
        ("Wayland: peak memory, first frame", "MiB", wl["game_wayland_rss_mb"],
         x11_name, wl["game_x11_rss_mb"], "ratio", 1.15),
        ("  against the least SDL2 window", "MiB", wl["game_wayland_rss_mb"],
         wl_ref_name, wl["ref_wayland_rss_mb"], "ratio", 1.0),
        ("  after the first move (info)", "MiB", wl["game_wayland_moved_rss_mb"],
         x11_name, wl["game_x11_moved_rss_mb"], "info", None),
        ("Wayland: picture changing after it shows, worst", "ms", wl["game_wayland_changing_worst_ms"],
         "", None, "max", 16.7),
        ("  threads (info)", "", wl["game_wayland_threads"], wl_ref_name, wl["ref_wayland_threads"], "info", None),
    ]
    rows += [
        ("Stripped executable", "KiB", size_kib("vusk.size"),
         "SDL2+ttf+mixer", size_kib("reference_full.size"), "info", None),
    ]

    header = ("Figure", "Unit", "Vusk", "Reference", "Ref.", "Ratio", "Target", "Result")
    lines = []
    failures = 0
    for figure, unit, value, ref_name, ref, kind, target in rows:
        ratio = value / ref if ref else None
        if kind == "ratio":
            ok = ratio <= target
            target_text = f"<= {target:g} x"
        elif kind == "max":
            ok = value <= target
            target_text = f"<= {target:g} {unit}"
        elif kind == "below":
            ok = value < target
            target_text = f"< {target:g} {unit}"
        elif kind == "atmost":
            ok = value <= ref
            target_text = "<= reference"
        else:
            ok = None
            target_text = "reported"
        failures += ok is False
        lines.append((figure, unit, f"{value:.3g}" if value < 100 else f"{value:.0f}", ref_name,
                      "" if ref is None else (f"{ref:.3g}" if ref < 100 else f"{ref:.0f}"),
                      "" if ratio is None else f"{ratio:.2f}", target_text,
                      "" if ok is None else ("pass" if ok else "FAIL")))
    widths = [max(len(str(row[i])) for row in [header] + lines) for i in range(len(header))]
    def show(row):
        return " | ".join(str(cell).ljust(width) for cell, width in zip(row, widths)).rstrip()
    print(show(header))
    print("-+-".join("-" * w for w in widths))
    for line in lines:
        print(show(line))
    print(f"\n{failures} figure(s) miss their target. Raw results: {folder}")


if __name__ == "__main__":
    main()
