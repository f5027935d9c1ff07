#!/usr/bin/env python3
"""Renders the bench scenes with lumra and prints one table.

Usage: python3 bench/run_bench.py BUILD_DIR [--runs N] [--scenes a,b,...] [--lumra PATH]
                                           [--no-peers]

Scenes are generated once into bench/out/scenes/ by the generators in
bench/. Each scene is rendered RUNS times at 640x480, no anti-aliasing, 2
threads (the shared bench command) and its load alone RUNS times at 8x6 on one thread. Wall time is timed here, peak
memory comes from /usr/bin/time, the render time and the rays traced from the
file LUMRA_RENDER_TIME names (to the nanosecond; lumra's "Rendering time" line
has 10 ms steps, a good part of a render of a few hundredths of a second).
Each engine (-engine exact, -engine fast) has its columns, the runs of the
two alternating; the fast engine is also timed on one thread.

A second table takes each row's CPU time from one-thread runs of the
exact engine (LUMRA_ROW_TIMES) and computes the makespan of 8, 16 and 64
threads with the exact engine's static bands and with runs of rows handed out
as threads free up (the fast engine's schedule).
Columns for POV-Ray and the Embree probe (bench/embree_probe.cpp, built into
BUILD_DIR/bench by `make bench`) appear when `povray` and the probe are
present, unless --no-peers is given.
"""
import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
OUT = os.path.join(HERE, "out")
SCENES_DIR = os.path.join(OUT, "scenes")

# name -> (generator, extra arguments, file stem written by the generator)
MESHES = {"mesh": (720, 80), "mesh460k": (1440, 160), "mesh1840k": (2880, 320)}
BASIC = ["spheres", "mixed", "deep"]


def generator(name):
    return os.path.join(HERE, name)


def ensure_scene(name):
    folder = os.path.join(SCENES_DIR, name)
    lms = os.path.join(folder, "mesh.lms" if name in MESHES else f"{name}.lms")
    if os.path.exists(lms):
        return lms
    os.makedirs(folder, exist_ok=True)
    if name in MESHES:
        nu, nv = MESHES[name]
        cmd = [sys.executable, generator("gen_mesh.py"), folder, str(nu), str(nv)]
    else:
        cmd = [sys.executable, generator("gen_scenes.py"), folder]
    print("bench: generating", name, file=sys.stderr)
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL)
    return lms


def timed(cmd, cwd, env=None):
    """Runs cmd under /usr/bin/time; returns (wall s, max RSS bytes, stdout).

    The wall time is taken here with the monotonic clock (to the microsecond;
    /usr/bin/time's own figure has 10 ms steps), peak memory from /usr/bin/time.
    """
    fmt = "@@TIME %M"
    start = time.perf_counter()
    res = subprocess.run(["/usr/bin/time", "-f", fmt] + cmd, cwd=cwd, capture_output=True,
                         text=True, errors="replace",
                         env=None if env is None else dict(os.environ, **env))
    wall = time.perf_counter() - start
    if res.returncode != 0:
        raise RuntimeError(f"{cmd[0]} failed ({res.returncode}): {res.stderr[-300:]}")
    m = re.search(r"@@TIME (\d+)", res.stderr)
    return wall, int(m.group(1)) * 1024, res.stdout + res.stderr


def covered_pixels(ppm):
    """Pixels that are not background black: each one cast a shadow ray per light."""
    _, _, pixels = ppm_pixels(ppm)
    return sum(1 for i in range(0, len(pixels), 3) if pixels[i:i + 3] != b"\0\0\0")


def primitive_count(text):
    m = re.search(r"Number of primitives:\s+(\d+)", text)
    return int(m.group(1)) if m else 0


ENGINES = ["exact", "fast"]
# The runs of each engine: the shared bench command, and the fast engine on
# one thread for its scaling.
RUNS = {"exact": ("exact", "2"), "fast": ("fast", "2"), "fast-t1": ("fast", "1")}


def rendering_time(text):
    m = re.search(r"Rendering time:\s+([\d.]+)", text)
    return float(m.group(1)) if m else float("nan")


RENDER_TIME = os.path.join(OUT, "render_time.txt")


def render_time_and_rays(text):
    """The render's seconds and rays from LUMRA_RENDER_TIME's file; the
    printed line and no ray count from a lumra without it."""
    try:
        with open(RENDER_TIME) as f:
            seconds, rays = f.read().split()
        os.remove(RENDER_TIME)
        return float(seconds), int(rays)
    except (OSError, ValueError):
        return rendering_time(text), 0


def run_lumra(lumra, name, lms, runs):
    folder = os.path.dirname(lms)
    stem = os.path.join(OUT, f"{name}_lumra")
    full = {key: [lumra, "-i", lms, "-o", f"{stem}_{key}", "-ppm", "-r", "640", "480", "-aan",
                  "-t", threads, "-engine", engine]
            for key, (engine, threads) in RUNS.items()}
    load = [lumra, "-i", lms, "-o", stem + "_load", "-ppm", "-r", "8", "6", "-aan", "-t", "1"]
    walls = {key: [] for key in RUNS}
    renders = {key: [] for key in RUNS}
    traced = {key: 0 for key in RUNS}
    rss = {key: 0 for key in RUNS}
    loads = []
    # The full run's wall time minus the load-only run's, paired run by run:
    # the render with the writing of the image (and the fast engine's build).
    spans = []
    text = ""
    for _ in range(runs):
        for key in RUNS:
            wall, peak, text = timed(full[key], folder, {"LUMRA_RENDER_TIME": RENDER_TIME})
            walls[key].append(wall)
            rss[key] = max(rss[key], peak)
            seconds, rays = render_time_and_rays(text)
            renders[key].append(seconds)
            traced[key] = rays
        lwall, _, _ = timed(load, folder)
        loads.append(lwall)
        spans.append(walls["exact"][-1] - lwall)
    row = {
        "wall": statistics.median(walls["exact"]),
        "render": statistics.median(renders["exact"]),
        "load": statistics.median(loads),
        "span": statistics.median(spans),
        "rss": rss["exact"],
        "prims": primitive_count(text),
        "bytes": os.path.getsize(lms),
        "fast_render": statistics.median(renders["fast"]),
        "fast_t1_render": statistics.median(renders["fast-t1"]),
        "fast_rss": rss["fast"],
        "fast_traced": traced["fast"],
        "same_image": same_pixels(f"{stem}_exact.ppm", f"{stem}_fast.ppm"),
    }
    stem = f"{stem}_exact"
    # Primary rays plus one shadow ray per covered pixel and light: exact for
    # the mesh scenes (one light, no mirrors or glass); a lower bound elsewhere.
    lights = 2 if name in ("spheres", "mixed") else 1
    row["rays"] = 640 * 480 + covered_pixels(stem + ".ppm") * lights
    row["exact_rays"] = name in MESHES or name == "deep"
    return row


def ppm_pixels(path):
    with open(path, "rb") as f:
        data = f.read()
    parts = data.split(maxsplit=4)
    w, h = int(parts[1]), int(parts[2])
    return w, h, parts[4][-w * h * 3:]


def same_pixels(a, b):
    """Pixels of two pictures of one size that differ: (count, total)."""
    w, h, pa = ppm_pixels(a)
    _, _, pb = ppm_pixels(b)
    return sum(1 for i in range(0, len(pa), 3) if pa[i:i + 3] != pb[i:i + 3]), w * h


def row_times(lumra, lms, name, runs):
    """Each row's CPU time on one thread of the exact engine, in row order:
    the least of at least three runs, for the cache misses that other
    processes cause."""
    path = os.path.join(OUT, f"{name}_rows.txt")
    cmd = [lumra, "-i", lms, "-o", os.path.join(OUT, f"{name}_rows"), "-ppm", "-r", "640", "480",
           "-aan", "-t", "1", "-engine", "exact"]
    best = None
    for _ in range(max(runs, 3)):
        subprocess.run(cmd, cwd=os.path.dirname(lms), check=True, stdout=subprocess.DEVNULL,
                       env=dict(os.environ, LUMRA_ROW_TIMES=path))
        with open(path) as f:
            costs = [float(line.split()[1]) for line in f if line.strip()]
        best = costs if best is None else [min(a, b) for a, b in zip(best, costs)]
    return best


def static_makespan(costs, n):
    """The slowest of n bands of rows k*H/n <= y < (k+1)*H/n (the exact engine)."""
    h = len(costs)
    return max(sum(costs[k * h // n:(k + 1) * h // n]) for k in range(n))


def dynamic_makespan(costs, n):
    """Runs of rows in order, each to the thread that frees up first: the rows
    left over 2n, at least one (the fast engine's RowHandout)."""
    free = [0.0] * n
    y = 0
    while y < len(costs):
        size = max(1, (len(costs) - y) // (2 * n))
        i = free.index(min(free))
        free[i] += sum(costs[y:y + size])
        y += size
    return max(free)


def run_povray(name, lms, runs):
    pov = lms[:-4] + ".pov"
    if shutil.which("povray") is None or not os.path.exists(pov):
        return None
    cmd = ["povray", f"+I{pov}", f"+O{name}_pov.ppm", "+FP", "+W640", "+H480", "-A", "+WT2",
           "-D", "-V", "File_Gamma=1.0"]
    walls, traces = [], []
    pattern = r"Trace Time:.*?\((\d+\.\d+) seconds\)"
    for _ in range(runs):
        try:
            wall, _, text = timed(cmd, OUT)
        except RuntimeError as e:
            print("bench: povray:", e, file=sys.stderr)
            return None
        m = re.search(pattern, text)
        walls.append(wall)
        traces.append(float(m.group(1)) if m else float("nan"))
    return {"wall": statistics.median(walls), "trace": statistics.median(traces)}


def embree_probe(build, lms):
    """Rays per second of the Embree probe (bench/embree_probe.cpp) that
    `make bench` builds into BUILD_DIR/bench; None without it."""
    binary = os.path.join(build, "bench", "embree_probe")
    if not os.path.exists(binary):
        print("bench: no Embree probe in", os.path.dirname(binary), "(make bench-probe)",
              file=sys.stderr)
        return None
    res = subprocess.run([binary, "-t", "2", "-r", "7", lms[:-4] + ".bin"], capture_output=True,
                         text=True)
    m = re.search(r"([\d.]+) Mrays/s median", res.stdout)
    return float(m.group(1)) if m else None


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("--runs", type=int, default=int(os.environ.get("RUNS", "3")))
    ap.add_argument("--scenes", default=os.environ.get("SCENES", ",".join(BASIC + list(MESHES))))
    ap.add_argument("--lumra", default=None)
    ap.add_argument("--no-peers", action="store_true", help="leave out POV-Ray and the Embree probe")
    ap.add_argument("--schedule-only", action="store_true",
                    help="only the row costs and the makespan table")
    args = ap.parse_args()
    lumra = os.path.abspath(args.lumra or os.path.join(args.build, "bin", "lumra"))
    if not os.path.exists(lumra):
        lumra = os.path.abspath(os.path.join(args.build, "lumra"))
    os.makedirs(OUT, exist_ok=True)

    if args.schedule_only:
        print_schedules([{"name": name, "row_costs": row_times(lumra, ensure_scene(name), name,
                                                               args.runs)}
                         for name in args.scenes.split(",")])
        return
    rows = []
    for name in args.scenes.split(","):
        lms = ensure_scene(name)
        row = run_lumra(lumra, name, lms, args.runs)
        row["row_costs"] = row_times(lumra, lms, name, args.runs)
        row["name"] = name
        row["pov"] = None if args.no_peers else run_povray(name, lms, args.runs)
        row["embree"] = embree_probe(args.build, lms) if name == "mesh" and not args.no_peers else None
        rows.append(row)
        print(f"bench: {name} done", file=sys.stderr)

    pov = any(r["pov"] for r in rows)
    emb = any(r["embree"] for r in rows)
    head = ["scene", "primitives", "wall s", "render s", "wall - load s", "Mrays/s", "load s",
            "load MB/s",
            "peak MB", "bytes/prim"]
    head += ["fast render s", "fast Mrays/s", "fast rays traced", "fast peak MB",
             "fast B/prim", "fast -t 2 / -t 1", "fast pixels differing"]
    if pov:
        head += ["POV-Ray wall s", "POV-Ray trace s", "render / POV trace", "fast / POV trace"]
    if emb:
        head += ["Embree Mrays/s", "lumra / Embree rate", "fast / Embree rate"]
    print(f"\nlumra bench: {args.runs} runs, medians; 640x480, -aan, -t 2, exact engine unless"
          " marked fast; load = -r 8 6 -t 1\n")
    print("| " + " | ".join(head) + " |")
    print("|" + "---|" * len(head))
    for r in rows:
        rate = r["rays"] / r["render"] / 1e6 if r["render"] > 0 else float("nan")
        cells = [r["name"], f"{r['prims']:,}", f"{r['wall']:.3f}", f"{r['render']:.4f}",
                 f"{r['span']:.3f}",
                 f"{rate:.1f}" + ("" if r["exact_rays"] else "*"), f"{r['load']:.3f}",
                 f"{r['bytes'] / 1e6 / r['load']:.0f}", f"{r['rss'] / 1e6:.0f}",
                 f"{r['rss'] / max(r['prims'], 1):.0f}"]
        fast_rate = r["rays"] / r["fast_render"] / 1e6 if r["fast_render"] > 0 else float("nan")
        differ, total = r["same_image"]
        cells += [f"{r['fast_render']:.4f}", f"{fast_rate:.1f}" + ("" if r["exact_rays"] else "*"),
                  f"{r['fast_traced']:,}",
                  f"{r['fast_rss'] / 1e6:.0f}", f"{r['fast_rss'] / max(r['prims'], 1):.0f}",
                  f"{r['fast_render'] / r['fast_t1_render']:.2f}"
                  if r["fast_t1_render"] > 0 else "-",
                  f"{differ} ({100.0 * differ / total:.3f}%)"]
        if pov:
            p = r["pov"]
            cells += [f"{p['wall']:.3f}", f"{p['trace']:.3f}",
                      f"{r['render'] / p['trace']:.2f}",
                      f"{r['fast_render'] / p['trace']:.2f}"] if p else ["-"] * 4
        if emb:
            e = r["embree"]
            cells += [f"{e:.1f}", f"{rate / e:.2f}", f"{fast_rate / e:.2f}"] if e else ["-"] * 3
        print("| " + " | ".join(cells) + " |")
    # Scaling: each mesh size against the next smaller one (4 x the triangles).
    mesh = [r for r in rows if r["name"] in MESHES]
    if len(mesh) >= 2:
        print("\nScaling, each mesh against the one before it:\n")
        print("| scene | triangles x | load time x | peak memory x |")
        print("|---|---|---|---|")
        for before, r in zip(mesh, mesh[1:]):
            print(f"| {r['name']} / {before['name']} | {r['prims'] / before['prims']:.2f} |"
                  f" {r['load'] / before['load']:.2f} | {r['rss'] / before['rss']:.2f} |")
    print("\n* primary rays + one shadow ray per covered pixel and light: a lower bound "
          "(mirrors, glass and multiple lights add rays). Mrays/s counts these rays, as the "
          "Embree probe casts them; \"fast rays traced\" is what the fast engine traced "
          "(it leaves out the shadow rays whose answer no term uses)")
    print_schedules(rows)


def print_schedules(rows):
    """The schedules, from each row's cost on one thread: the makespan over
    the ideal (the total over n), static bands against rows handed out."""
    print("\nMakespan over the ideal (total / n), from each row's CPU time with -t 1 (exact engine);"
          " dynamic: runs of rows as the fast engine hands them out:\n")
    counts = [2, 8, 16, 64]
    print("| scene | rows' CPU s, -t 1 | hottest row / mean | "
          + " | ".join(f"{n} threads: static bands | dynamic rows" for n in counts) + " |")
    print("|---|---|---|" + "---|---|" * len(counts))
    for r in rows:
        costs = r["row_costs"]
        total = sum(costs)
        cells = [r["name"], f"{total:.3f}", f"{max(costs) / (total / len(costs)):.1f}"]
        for n in counts:
            ideal = total / n
            cells += [f"{static_makespan(costs, n) / ideal:.2f}",
                      f"{dynamic_makespan(costs, n) / ideal:.2f}"]
        print("| " + " | ".join(cells) + " |")


if __name__ == "__main__":
    main()
