#!/usr/bin/python3
"""Seeds the planar map of each standard board from the rules engine's tables.

Usage: kvboard | seed_board_map.py OUT_DIR   (needs python3-networkx)

Run by hand when a board changes; its output, assets/boards/kv-<N>.yaml, is
committed and is what the build draws. One point per region: the edge
regions on an ellipse in the order of a cycle through them, the others at
the average of their neighbours (a barycentric drawing). Each region's face
joins the midpoints of its edges and the centres of the faces around it, so
two faces share a side exactly when the regions are neighbours; a face with
more than three corners gets a gap at its centre, so that regions meeting
only there do not touch. Edge faces reach out to the image border. Where
the edge flags and the neighbours allow no plane drawing, an edge region may
reach the border at a single point between its two ring neighbours, which
then meet there (they must be neighbours).

The rules count every region beside a sea on the edge as on the edge
itself, which no plane map of the larger boards allows. Such a border sea
is left out of the drawing and painted over its neighbours' border
stretches as a coast band two pixels wide, so each of them comes within the
three pixels that count as touching the border; tongues of the sea part
two of its neighbours that are no neighbours where they meet the coast,
and a bay at the border holds its token. Every candidate map is rasterised
and checked as the build checks it; the first that passes is written.
"""
import itertools
import json
import math
import os
import sys

import numpy

WIDTH, HEIGHT = 1600, 1200
RING = (0.36, 0.34)  # ellipse radii as fractions of the image


def edge_cycles(regions, pairs):
    """Cycles through all edge regions, first found first (index order)."""
    edge = [r["id"] for r in regions if r["edge"]]
    allowed = set(edge)
    adj = {r: sorted((b for a, b in pairs if a == r and b in allowed), key=edge.index) for r in edge}
    path, seen = [edge[0]], {edge[0]}

    def walk():
        if len(path) == len(edge):
            if edge[0] in adj[path[-1]]:
                yield list(path)
            return
        for n in adj[path[-1]]:
            if n not in seen:
                path.append(n)
                seen.add(n)
                yield from walk()
                path.pop()
                seen.discard(n)

    yield from walk()


def positions(regions, pairs, ring):
    ids = [r["id"] for r in regions]
    index = {r: i for i, r in enumerate(ids)}
    pos = numpy.zeros((len(ids), 2))
    cx, cy = WIDTH / 2, HEIGHT / 2
    for k, r in enumerate(ring):
        angle = 2 * math.pi * k / len(ring) - math.pi / 2
        pos[index[r]] = (cx + RING[0] * WIDTH * math.cos(angle), cy + RING[1] * HEIGHT * math.sin(angle))
    inner = [r for r in ids if r not in set(ring)]
    if inner:
        row = {r: i for i, r in enumerate(inner)}
        a = numpy.zeros((len(inner), len(inner)))
        b = numpy.zeros((len(inner), 2))
        for r in inner:
            neighbours = [y for x, y in pairs if x == r]
            a[row[r], row[r]] = len(neighbours)
            for n in neighbours:
                if n in row:
                    a[row[r], row[n]] -= 1
                else:
                    b[row[r]] += pos[index[n]]
        solved = numpy.linalg.solve(a, b)
        for r in inner:
            pos[index[r]] = solved[row[r]]
    return {r: (float(pos[index[r]][0]), float(pos[index[r]][1])) for r in ids}


def crosses(p, q, r, s):
    def orient(a, b, c):
        return (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0])
    return orient(p, q, r) * orient(p, q, s) < 0 and orient(r, s, p) * orient(r, s, q) < 0


def is_plane(pos, edges):
    for i, (a, b) in enumerate(edges):
        for c, d in edges[i + 1:]:
            if len({a, b, c, d}) == 4 and crosses(pos[a], pos[b], pos[c], pos[d]):
                return False
    return True


def faces(pos, pairs):
    """Faces of the drawing as lists of region ids (counter-clockwise)."""
    around = {}
    for a, b in pairs:
        around.setdefault(a, []).append(b)
    for a in around:
        ax, ay = pos[a]
        around[a].sort(key=lambda n: math.atan2(pos[n][1] - ay, pos[n][0] - ax))
    used, result = set(), []
    for a, b in pairs:
        if (a, b) in used:
            continue
        face, u, v = [], a, b
        while (u, v) not in used:
            used.add((u, v))
            face.append(u)
            ring = around[v]
            u, v = v, ring[(ring.index(u) - 1) % len(ring)]
        result.append(face)
    return result


def area(points):
    return 0.5 * sum(points[i][0] * points[i - 1][1] - points[i - 1][0] * points[i][1] for i in range(len(points)))


def border_point(p):
    """Where the ray from the image centre through p meets the border."""
    cx, cy = WIDTH / 2, HEIGHT / 2
    dx, dy = p[0] - cx, p[1] - cy
    t = min(abs(cx / dx) if dx else math.inf, abs(cy / dy) if dy else math.inf)
    return (min(max(cx + dx * t, 0.0), WIDTH), min(max(cy + dy * t, 0.0), HEIGHT))


def border_walk(p, q):
    """Border points from p to q going the way the ring runs, corners included."""
    corners = [(0.0, 0.0), (WIDTH, 0.0), (WIDTH, HEIGHT), (0.0, HEIGHT)]

    def angle(pt):
        return math.atan2(pt[1] - HEIGHT / 2, pt[0] - WIDTH / 2)

    start, end = angle(p), angle(q)
    span = (end - start) % (2 * math.pi)
    between = sorted((c for c in corners if 0 < (angle(c) - start) % (2 * math.pi) < span),
                     key=lambda c: (angle(c) - start) % (2 * math.pi))
    return [p] + between + [q]


def cells(regions, pos, pairs, ring, points, all_pairs):
    all_faces = faces(pos, pairs)
    # Counter-clockwise on screen (y down) is a negative area: the inner faces.
    inner = [f for f in all_faces if area([pos[r] for r in f]) < 0]
    centre = {tuple(f): tuple(numpy.mean([pos[r] for r in f], axis=0)) for f in inner}
    adjacent = set(all_pairs)
    gaps = sorted(centre[tuple(f)] for f in inner
                  if any((a, b) not in adjacent for a, b in itertools.combinations(f, 2)))

    def mid(a, b):
        return ((pos[a][0] + pos[b][0]) / 2, (pos[a][1] + pos[b][1]) / 2)

    def link_point(a, b):
        for x in (a, b):
            if x in points:
                return border_point(pos[x])
        return border_point(mid(a, b))

    polygons = {}
    for r in (x["id"] for x in regions):
        corners = []
        for f in inner:
            if r not in f:
                continue
            k = f.index(r)
            prev, nxt = f[k - 1], f[(k + 1) % len(f)]
            corners.append((mid(r, prev), centre[tuple(f)], mid(r, nxt)))
        if r in ring:
            k = ring.index(r)
            after, before = ring[(k + 1) % len(ring)], ring[k - 1]
            walk = border_walk(link_point(before, r), link_point(r, after))
            if r in points:
                walk = [walk[0]]
            corners.append((mid(r, after),) + tuple(reversed(walk)) + (mid(r, before),))
        # Chain the pieces around the region: each piece ends where the next starts.
        chain = [corners.pop(0)]
        while corners:
            end = chain[-1][-1]
            k = next((i for i, c in enumerate(corners) if numpy.allclose(c[0], end)), None)
            if k is None:
                raise SystemExit("region %s: its face does not close" % r)
            chain.append(corners.pop(k))
        polygons[r] = [p for piece in chain for p in piece[:-1]]
    return polygons, gaps


def point_choices(ring, adjacent):
    """Sets of ring members that may touch the border at a point: their two
    ring neighbours are neighbours; never two side by side. Smallest first."""
    n = len(ring)
    able = [k for k in range(n) if (ring[k - 1], ring[(k + 1) % n]) in adjacent]
    for size in range(0, 4):
        for chosen in itertools.combinations(able, size):
            if all((b - a) % n not in (1, n - 1) for a, b in itertools.combinations(chosen, 2)):
                yield {ring[k] for k in chosen}


def border_seas(board, adjacent):
    """Seas on the edge all of whose neighbours are on the edge: the rules
    count a region beside such a sea as on the edge, so the sea may run along
    the border as a thin coast instead of being a face of the drawing."""
    edge = {r["id"] for r in board["regions"] if r["edge"]}
    return [r["id"] for r in board["regions"] if r["edge"] and r["terrain"] == "sea"
            and {b for a, b in adjacent if a == r["id"]} <= edge]


def sea_sets(seas):
    for size in range(0, len(seas) + 1):
        yield from itertools.combinations(seas, size)


def runs_fit(ring, seas, around):
    """Each sea's neighbours form one unbroken run of the ring."""
    n = len(ring)
    for s in seas:
        inside = [ring[k] in around[s] for k in range(n)]
        if sum(inside) != len(around[s]) or sum(inside[k] and not inside[k - 1] for k in range(n)) != 1:
            return False
    return True


def perimeter(p):
    """Position of a border point along the border, clockwise from the top left."""
    x, y = p
    if y <= 0:
        return x
    if x >= WIDTH:
        return WIDTH + y
    if y >= HEIGHT:
        return WIDTH + HEIGHT + (WIDTH - x)
    return 2 * WIDTH + HEIGHT + (HEIGHT - y)


def along(p, distance):
    """The border point `distance` further clockwise from border point p."""
    t = (perimeter(p) + distance) % (2 * (WIDTH + HEIGHT))
    if t < WIDTH:
        return (t, 0.0)
    if t < WIDTH + HEIGHT:
        return (float(WIDTH), t - WIDTH)
    if t < 2 * WIDTH + HEIGHT:
        return (WIDTH - (t - WIDTH - HEIGHT), float(HEIGHT))
    return (0.0, HEIGHT - (t - 2 * WIDTH - HEIGHT))


def face_centre_of_side(pos, drawn, a, b):
    """Centre of the inner face on the inside of the ring side a -> b."""
    for f in faces(pos, drawn):
        if area([pos[r] for r in f]) < 0:
            for k in range(len(f)):
                if {f[k], f[(k + 1) % len(f)]} == {a, b}:
                    return tuple(numpy.mean([pos[r] for r in f], axis=0))
    raise SystemExit("side %s-%s has no inner face" % (a, b))


def sea_shapes(seas, around, ring, pos, drawn, adjacent, points, bay):
    """Per border sea: its coast (a border run), tongues that part run
    neighbours which are no neighbours, and a bay for its token."""
    n = len(ring)

    def link(a, b):
        for x in (a, b):
            if x in points:
                return border_point(pos[x])
        return border_point(((pos[a][0] + pos[b][0]) / 2, (pos[a][1] + pos[b][1]) / 2))

    shapes = {}
    for s in seas:
        first = next(k for k in range(n) if ring[k] in around[s] and ring[k - 1] not in around[s])
        members = [ring[(first + i) % n] for i in range(len(around[s]))]
        start = along(link(ring[first - 1], members[0]), 10)
        end = along(link(members[-1], ring[(first + len(members)) % n]), -10)
        tongues = []
        for a, b in zip(members, members[1:]):
            if (a, b) not in adjacent:
                m = ((pos[a][0] + pos[b][0]) / 2, (pos[a][1] + pos[b][1]) / 2)
                tongues.append([link(a, b), m, face_centre_of_side(pos, drawn, a, b)])
        if tongues:
            centre = tongues[len(tongues) // 2][0]
        else:
            span = (perimeter(end) - perimeter(start)) % (2 * (WIDTH + HEIGHT))
            centre = along(start, span / 2)
        shapes[s] = {"coast": [start, end], "tongues": tongues, "bay": [centre[0], centre[1], bay]}
    return shapes


def embedded_rings(regions, pairs):
    """The order around the border of a plane embedding of the regions with
    one more vertex, the outside, beside every edge region (both ways)."""
    import networkx

    graph = networkx.Graph(pairs)
    graph.add_nodes_from(r["id"] for r in regions)
    graph.add_edges_from(("", r["id"]) for r in regions if r["edge"])
    plane, embedding = networkx.check_planarity(graph)
    if plane:
        ring = list(embedding.neighbors_cw_order(""))
        yield ring
        yield ring[::-1]


def drawings(board):
    """Candidate drawings, simplest first: plain maps, then maps whose border
    seas run along the border."""
    regions = board["regions"]
    given = [tuple(p) for p in board["neighbours"]]
    pairs = sorted(set(given) | {(b, a) for a, b in given})
    adjacent = set(pairs)
    for seas in sea_sets(border_seas(board, pairs)):
        around = {s: {b for a, b in pairs if a == s} for s in seas}
        kept = [r for r in regions if r["id"] not in seas]
        inner_pairs = [p for p in pairs if p[0] not in seas and p[1] not in seas]
        joined = {(a, b) for s in seas for a in around[s] for b in around[s] if a != b}
        rings = itertools.chain(embedded_rings(kept, inner_pairs),
                                itertools.islice(edge_cycles(kept, sorted(set(inner_pairs) | joined)), 400))
        for ring in rings:
            if not runs_fit(ring, seas, around):
                continue
            virtual = {(ring[k - 1], ring[k]) for k in range(len(ring)) if (ring[k - 1], ring[k]) not in adjacent}
            virtual |= {(b, a) for a, b in virtual}
            for points in point_choices(ring, adjacent):
                k = {r: i for i, r in enumerate(ring)}
                dropped = {(ring[k[p] - 1], ring[(k[p] + 1) % len(ring)]) for p in points}
                dropped |= {(b, a) for a, b in dropped}
                drawn = sorted((set(inner_pairs) | virtual) - dropped)
                pos = positions(kept, drawn, ring)
                if not is_plane(pos, [p for p in drawn if p[0] < p[1]]):
                    continue
                polygons, gaps = cells(kept, pos, drawn, ring, points, pairs)
                for bay in (90, 70, 55, 40):
                    shapes = sea_shapes(seas, around, ring, pos, drawn, adjacent, points, bay)
                    yield pos, polygons, gaps, shapes


def seed(board):
    import kvart_boards
    for pos, polygons, gaps, shapes in drawings(board):
        faults = kvart_boards.map_faults(board, (WIDTH, HEIGHT), polygons, shapes, gaps)
        if not faults:
            return pos, polygons, gaps, shapes
    return None


def _points(ps):
    return ", ".join("[%.1f, %.1f]" % tuple(p) for p in ps)


def write(board, pos, polygons, gaps, shapes, out_dir):
    path = os.path.join(out_dir, "kv-%d.yaml" % board["players"])
    with open(path, "w", encoding="utf-8") as f:
        f.write("# Planar map of the standard board for %d players, seeded by\n" % board["players"])
        f.write("# tools/art/seed_board_map.py from kvboard; the build draws it.\n")
        f.write("# size: image size in points; site: the region's point; face: its outline;\n")
        f.write("# a border sea instead has a coast (border run, clockwise from the first\n")
        f.write("# point to the second), tongues (lines between neighbours that are no\n")
        f.write("# neighbours) and a bay [x, y, radius]; gaps: points where no region may\n")
        f.write("# touch another.\n")
        f.write("size: [%d, %d]\nregions:\n" % (WIDTH, HEIGHT))
        for r in board["regions"]:
            name = r["id"]
            if name in shapes:
                sea = shapes[name]
                f.write("  %s:\n    coast: [%s]\n" % (name, _points(sea["coast"])))
                f.write("    tongues: [%s]\n" % ", ".join("[%s]" % _points(t) for t in sea["tongues"]))
                f.write("    bay: [%.1f, %.1f, %d]\n" % tuple(sea["bay"]))
                continue
            site = pos[name]
            f.write("  %s:\n    site: [%.1f, %.1f]\n    face: [%s]\n" % (name, site[0], site[1],
                                                                       _points(polygons[name])))
        f.write("gaps: [%s]\n" % _points(gaps))
    print("wrote " + path)


def main():
    out_dir = sys.argv[1] if len(sys.argv) > 1 else "."
    failed = []
    for board in json.load(sys.stdin)["boards"]:
        seeded = seed(board)
        if seeded:
            write(board, *seeded, out_dir)
        else:
            failed.append(board["players"])
    if failed:
        print("no plane drawing found for %s players" % ", ".join(map(str, failed)), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
