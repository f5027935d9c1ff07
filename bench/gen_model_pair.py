#!/usr/bin/env python3
"""Write the same torus of triangles as an OBJ file and as a 3DS file, for
timing the two model readers of 3ds2lms against each other.

The 3DS file splits the torus into objects of at most 65,535 vertices and
faces (its counts are 16-bit); the OBJ file holds one object. Neither has
normals, so both are computed.

Usage: python3 gen_model_pair.py OUTDIR [NU NV]   default 500 x 100 -> 100,000 triangles
"""
import math
import os
import struct
import sys


def torus(nu, nv):
    verts = []
    for i in range(nu + 1):  # row nu repeats row 0, so objects can be cut by rows
        u = 2 * math.pi * (i % nu) / nu
        for j in range(nv):
            v = 2 * math.pi * j / nv
            r = 3 + math.cos(v)
            verts.append((r * math.cos(u), r * math.sin(u), math.sin(v)))
    return verts


def quads(i0, i1, nv, base):
    """Two triangles per cell of rows i0..i1, indices relative to row `base`."""
    out = []
    for i in range(i0, i1):
        for j in range(nv):
            a = (i - base) * nv + j
            b = (i - base) * nv + (j + 1) % nv
            c = a + nv
            d = b + nv
            out += [(a, c, d), (a, d, b)]
    return out


def chunk(cid, payload):
    return struct.pack('<HI', cid, 6 + len(payload)) + payload


def write_obj(path, verts, nu, nv):
    with open(path, 'w') as f:
        f.write('o torus\n')
        for x, y, z in verts[:nu * nv]:
            f.write('v %.6f %.6f %.6f\n' % (x, y, z))
        for a, b, c in quads(0, nu, nv, 0):
            # Row nu is row 0 in the file.
            f.write('f %d %d %d\n' % tuple(k % (nu * nv) + 1 for k in (a, b, c)))


def write_3ds(path, verts, nu, nv, rows_per_object):
    objects = b''
    for part, i0 in enumerate(range(0, nu, rows_per_object)):
        i1 = min(nu, i0 + rows_per_object)
        vs = verts[i0 * nv:(i1 + 1) * nv]
        fs = quads(i0, i1, nv, i0)
        assert len(vs) < 65536 and len(fs) < 65536
        vlist = struct.pack('<H', len(vs)) + b''.join(struct.pack('<3f', *v) for v in vs)
        flist = struct.pack('<H', len(fs)) + b''.join(struct.pack('<4H', a, b, c, 0) for a, b, c in fs)
        mesh = chunk(0x4100, chunk(0x4110, vlist) + chunk(0x4120, flist))
        objects += chunk(0x4000, b'part%d\0' % part + mesh)
    data = chunk(0x4D4D, chunk(0x0002, struct.pack('<I', 3)) + chunk(0x3D3D, objects))
    with open(path, 'wb') as f:
        f.write(data)


def main():
    out = sys.argv[1]
    nu, nv = (int(sys.argv[2]), int(sys.argv[3])) if len(sys.argv) > 3 else (500, 100)
    os.makedirs(out, exist_ok=True)
    verts = torus(nu, nv)
    write_obj(os.path.join(out, 'torus.obj'), verts, nu, nv)
    write_3ds(os.path.join(out, 'torus.3ds'), verts, nu, nv, 125)


main()
