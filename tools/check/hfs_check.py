#!/usr/bin/env python3
"""Checks an HFS volume image against the published on-disk format (Inside Macintosh: Files):

    hfs_check.py IMAGE [START_SECTOR]

- MDB: signature, layout, the counts of files and folders (root and all), the next id, the
  free-block count against the bitmap; the alternate MDB in the next-to-last sector;
- the volume bitmap against every extent in use (extents and catalog files, every fork, the
  overflow records), no block used twice;
- both B*-trees: header node, node map against the nodes in use, free-node count, record count,
  depth, index keys against their children, the leaf chain's forward and backward links, key
  order along it;
- catalog: every folder's thread record and valence.

Prints one line per fault and exits 1 when there is any; 0 and "ok" otherwise.
"""
import struct
import sys

# The classic ordering of Mac Roman names: groups of equal weight, lightest first; control
# characters before them and the remaining characters after them, each by code.
ORDER = [
    (0x20, 0xCA), 0x21, 0x22, 0xD2, 0xD3, 0xC7, 0xC8, 0x23, 0x24, 0x25, 0x26, 0x27, 0xD4, 0xD5,
] + list(range(0x28, 0x41)) + [
    (0x41, 0x61), (0xCB, 0x88), (0x80, 0x8A), (0xCC, 0x8B), (0x81, 0x8C), (0xAE, 0xBE), 0x60, 0x87,
    0x89, 0xBB, (0x42, 0x62), (0x43, 0x63), (0x82, 0x8D), (0x44, 0x64), (0x45, 0x65), (0x83, 0x8E),
    0x8F, 0x90, 0x91, (0x46, 0x66), (0x47, 0x67), (0x48, 0x68), (0x49, 0x69), 0x92, 0x93, 0x94,
    0x95, (0x4A, 0x6A), (0x4B, 0x6B), (0x4C, 0x6C), (0x4D, 0x6D), (0x4E, 0x6E), (0x84, 0x96),
    (0x4F, 0x6F), (0x85, 0x9A), (0x9B, 0xCD), (0xAF, 0xBF), (0xCE, 0xCF), 0x97, 0x98, 0x99, 0xBC,
    (0x50, 0x70), (0x51, 0x71), (0x52, 0x72), (0x53, 0x73), 0xA7, (0x54, 0x74), (0x55, 0x75),
    (0x86, 0x9F), 0x9C, 0x9D, 0x9E, (0x56, 0x76), (0x57, 0x77), (0x58, 0x78), (0x59, 0x79),
    (0xD8, 0xD9), (0x5A, 0x7A), 0x5B, 0x5C, 0x5D, 0x5E, 0x5F, 0x7B, 0x7C, 0x7D, 0x7E, 0x7F,
]


def weights():
    w = [None] * 256
    n = 0
    for c in range(0x20):
        w[c] = n
        n += 1
    for g in ORDER:
        for c in (g if isinstance(g, tuple) else (g,)):
            w[c] = n
        n += 1
    for c in range(0x80, 0x100):
        if w[c] is None:
            w[c] = n
            n += 1
    return w


W = weights()


def name_key(name):
    return [W[c] for c in name]


class Checker:
    def __init__(self, data, start):
        self.d = data
        self.start = start
        self.errors = []

    def err(self, text):
        self.errors.append(text)

    def sector(self, s, n=1):
        o = (self.start + s) * 512
        return self.d[o:o + 512 * n]

    def run(self):
        m = self.sector(2)
        if m[:2] != b"BD":
            self.err("MDB: no signature BD")
            return
        f = {}
        (f["crdate"], f["lsmod"], f["atrb"], f["nmfls"], f["vbmst"], f["allocptr"], f["nmalblks"],
         f["alblksiz"], f["clpsiz"], f["alblst"], f["nxtcnid"], f["freebks"]) = struct.unpack(">IIHHHHHIIHIH", m[2:36])
        (f["xtclpsiz"], f["ctclpsiz"], f["nmrtdirs"], f["filcnt"], f["dircnt"]) = struct.unpack(">IIHII", m[74:92])
        f["xtflsize"] = struct.unpack(">I", m[130:134])[0]
        f["ctflsize"] = struct.unpack(">I", m[146:150])[0]
        xtext = [struct.unpack(">HH", m[134 + 4 * i:138 + 4 * i]) for i in range(3)]
        ctext = [struct.unpack(">HH", m[150 + 4 * i:154 + 4 * i]) for i in range(3)]
        self.f = f
        if f["alblksiz"] == 0 or f["alblksiz"] % 512:
            self.err("MDB: allocation block size %d" % f["alblksiz"])
            return
        self.k = f["alblksiz"] // 512
        vol_sectors = len(self.d) // 512 - self.start
        if f["alblst"] + f["nmalblks"] * self.k > vol_sectors - 2:
            self.err("MDB: allocation blocks run past the alternate MDB")
        alt = self.sector(vol_sectors - 2)
        if alt[:2] != b"BD":
            self.err("alternate MDB: no signature in the next-to-last sector")
        elif alt[14:16] != m[14:16] or alt[18:24] != m[18:24] or alt[28:30] != m[28:30]:
            self.err("alternate MDB: layout fields differ from the MDB")
        bm_sectors = (f["nmalblks"] + 4095) // 4096
        if f["alblst"] < f["vbmst"] + bm_sectors:
            self.err("MDB: bitmap overlaps the allocation blocks")
        bitmap = self.sector(f["vbmst"], bm_sectors)
        self.used = {}

        def claim(ext, owner):
            st, ct = ext
            for b in range(st, st + ct):
                if b >= f["nmalblks"]:
                    self.err("%s: block %d beyond the volume" % (owner, b))
                    return
                if b in self.used:
                    self.err("block %d used by %s and %s" % (b, self.used[b], owner))
                self.used[b] = owner

        for e in xtext:
            claim(e, "extents file")
        xt = self.read_file(xtext, f["xtflsize"])
        xrecs = self.check_tree(xt, "extents", self.ext_key)
        overflow = {}
        for key, data in xrecs:
            fork, fnum, fabn = key
            overflow[(fork, fnum, fabn)] = [struct.unpack(">HH", data[4 * i:4 * i + 4]) for i in range(3)]

        def fork_extents(first, fork, fnum, phys, owner):
            exts = [e for e in first if e[1]]
            blocks = sum(e[1] for e in exts)
            need = (phys + f["alblksiz"] - 1) // f["alblksiz"]
            while blocks < need:
                more = overflow.pop((fork, fnum, blocks), None)
                if more is None:
                    self.err("%s: no overflow record at block %d" % (owner, blocks))
                    break
                more = [e for e in more if e[1]]
                if not more:
                    self.err("%s: empty overflow record" % owner)
                    break
                exts += more
                blocks += sum(e[1] for e in more)
            if blocks * f["alblksiz"] < phys:
                self.err("%s: extents hold less than the physical length" % owner)
            return exts

        cat_exts = fork_extents(ctext, 0, 4, f["ctflsize"], "catalog file")
        for e in cat_exts:
            claim(e, "catalog file")
        ct = self.read_file(cat_exts, f["ctflsize"])
        crecs = self.check_tree(ct, "catalog", self.cat_key)
        self.check_catalog(crecs, fork_extents, claim)
        for (fork, fnum, fabn) in overflow:
            if fnum not in (3, 4):
                self.err("overflow record of file %d fork %d at %d belongs to no fork" % (fnum, fork, fabn))
        free = 0
        for b in range(f["nmalblks"]):
            bit = bitmap[b // 8] >> (7 - b % 8) & 1
            if bit and b not in self.used:
                self.err("bitmap: block %d marked used, no extent holds it" % b)
            if not bit and b in self.used:
                self.err("bitmap: block %d of %s marked free" % (b, self.used[b]))
            free += 0 if bit else 1
        if free != f["freebks"]:
            self.err("MDB: drFreeBks %d, the bitmap has %d free" % (f["freebks"], free))

    def read_file(self, exts, size):
        out = b""
        for st, ct in exts:
            out += self.sector(self.f["alblst"] + st * self.k, ct * self.k)
        if len(out) < size:
            self.err("file of %d bytes holds only %d" % (size, len(out)))
        return out[:size]

    @staticmethod
    def ext_key(rec):
        if rec[0] != 7:
            return None
        return (rec[1], struct.unpack(">I", rec[2:6])[0], struct.unpack(">H", rec[6:8])[0]), 8

    @staticmethod
    def cat_key(rec):
        kl = rec[0]
        if kl < 6:
            return None
        par = struct.unpack(">I", rec[2:6])[0]
        nl = rec[6]
        name = rec[7:7 + nl]
        return (par, name), 1 + kl + ((1 + kl) % 2)

    def order(self, key, tree):
        if tree == "catalog":
            return (key[0], name_key(key[1]))
        return key

    def node(self, t, n):
        nd = t[n * 512:(n + 1) * 512]
        if len(nd) < 512:
            return None
        fl, bl, typ, h, nr = struct.unpack(">IIbBH", nd[:12])
        offs = [struct.unpack(">H", nd[510 - 2 * i:512 - 2 * i])[0] for i in range(nr + 1)]
        recs = [nd[offs[i]:offs[i + 1]] for i in range(nr)]
        return fl, bl, typ, h, recs, offs

    def check_tree(self, t, tree, keyf):
        hd = self.node(t, 0)
        if not hd or hd[2] != 1:
            self.err("%s: no header node" % tree)
            return []
        h = hd[4][0]
        depth, root, nrecs, fnode, lnode, nodesize, keylen, nnodes, free = struct.unpack(">HIIIIHHII", h[:30])
        if nodesize != 512:
            self.err("%s: node size %d" % (tree, nodesize))
        if nnodes * 512 != len(t):
            self.err("%s: bthNNodes %d for a file of %d nodes" % (tree, nnodes, len(t) // 512))
        mp = hd[4][2]
        used_map = {n for n in range(min(nnodes, len(mp) * 8)) if mp[n // 8] >> (7 - n % 8) & 1}
        if 0 not in used_map:
            self.err("%s: header node not marked in the map" % tree)
        if free != min(nnodes, len(mp) * 8) - len(used_map):
            self.err("%s: bthFree %d, the map has %d free" % (tree, free, min(nnodes, len(mp) * 8) - len(used_map)))
        if root == 0:
            if depth or nrecs or fnode or lnode:
                self.err("%s: empty tree with depth, records or leaves" % tree)
            if used_map != {0}:
                self.err("%s: empty tree with nodes in use" % tree)
            return []
        reached = {0}
        leaves_from_root = []

        def walk(n, height, lo):
            if n in reached:
                self.err("%s: node %d reached twice" % (tree, n))
                return
            reached.add(n)
            nd = self.node(t, n)
            if not nd:
                self.err("%s: node %d outside the file" % (tree, n))
                return
            fl, bl, typ, h, recs, offs = nd
            if h != height:
                self.err("%s: node %d height %d, expected %d" % (tree, n, h, height))
            keys = []
            for r in recs:
                kk = keyf(r)
                if kk is None:
                    self.err("%s: node %d: bad key" % (tree, n))
                    return
                keys.append(kk)
            if typ == -1:
                if height != 1:
                    self.err("%s: leaf %d at height %d" % (tree, n, height))
                leaves_from_root.append(n)
                if keys and lo is not None and self.order(keys[0][0], tree) != self.order(lo, tree):
                    self.err("%s: leaf %d begins with a key other than its index key" % (tree, n))
                return
            if typ != 0:
                self.err("%s: node %d of type %d in the index" % (tree, n, typ))
                return
            if keys and lo is not None and self.order(keys[0][0], tree) != self.order(lo, tree):
                self.err("%s: index node %d begins with a key other than its index key" % (tree, n))
            for i, r in enumerate(recs):
                key = keys[i][0]
                if tree == "catalog" and r[0] != 37:
                    self.err("%s: index record of key length %d in node %d" % (tree, r[0], n))
                ptr = struct.unpack(">I", r[len(r) - 4:])[0]
                if i and self.order(keys[i - 1][0], tree) >= self.order(key, tree):
                    self.err("%s: index node %d out of order" % (tree, n))
                walk(ptr, height - 1, key)

        rn = self.node(t, root)
        if not rn:
            self.err("%s: root %d outside the file" % (tree, root))
            return []
        if rn[3] != depth:
            self.err("%s: bthDepth %d, root height %d" % (tree, depth, rn[3]))
        walk(root, depth, None)
        missing = reached - used_map
        if missing:
            self.err("%s: nodes in use but free in the map: %s" % (tree, sorted(missing)[:10]))
        leaked = used_map - reached
        if leaked:
            self.err("%s: nodes marked used that no path reaches: %s" % (tree, sorted(leaked)[:10]))
        # Leaf chain
        chain = []
        n, prev, seen = fnode, 0, set()
        records = []
        last = None
        while n:
            if n in seen:
                self.err("%s: leaf chain loops at %d" % (tree, n))
                break
            seen.add(n)
            nd = self.node(t, n)
            if not nd or nd[2] != -1:
                self.err("%s: leaf chain reaches node %d that is no leaf" % (tree, n))
                break
            fl, bl, typ, h, recs, offs = nd
            if bl != prev:
                self.err("%s: leaf %d links back to %d, not %d" % (tree, n, bl, prev))
            if not recs:
                self.err("%s: empty leaf %d" % (tree, n))
            for r in recs:
                kk = keyf(r)
                if kk is None:
                    continue
                key, dataoff = kk
                if last is not None and self.order(last, tree) >= self.order(key, tree):
                    self.err("%s: leaf %d: keys out of order" % (tree, n))
                last = key
                records.append((key, r[dataoff:]))
            chain.append(n)
            prev, n = n, fl
        if chain and chain[-1] != lnode:
            self.err("%s: bthLNode %d, the chain ends at %d" % (tree, lnode, chain[-1]))
        if chain != leaves_from_root:
            self.err("%s: leaf chain differs from the leaves under the root" % tree)
        if len(records) != nrecs:
            self.err("%s: bthNRecs %d, the leaves hold %d" % (tree, nrecs, len(records)))
        return records

    def check_catalog(self, recs, fork_extents, claim):
        f = self.f
        folders, threads, children = {}, {}, {}
        files = 0
        root_files = root_dirs = 0
        max_id = 0
        for (par, name), data in recs:
            typ = data[0]
            if typ == 1:
                val, did = struct.unpack(">HI", data[4:10])
                folders[did] = (par, name, val)
                children[par] = children.get(par, 0) + 1
                max_id = max(max_id, did)
                if par == 2:
                    root_dirs += 1
            elif typ == 2:
                fnum = struct.unpack(">I", data[20:24])[0]
                lg, py = struct.unpack(">II", data[26:34])
                rlg, rpy = struct.unpack(">II", data[36:44])
                if lg > py or rlg > rpy:
                    self.err("file %d: logical length beyond the physical one" % fnum)
                dext = [struct.unpack(">HH", data[74 + 4 * i:78 + 4 * i]) for i in range(3)]
                rext = [struct.unpack(">HH", data[86 + 4 * i:90 + 4 * i]) for i in range(3)]
                for e in fork_extents(dext, 0, fnum, py, "file %d data" % fnum):
                    claim(e, "file %d" % fnum)
                for e in fork_extents(rext, 0xFF, fnum, rpy, "file %d resource" % fnum):
                    claim(e, "file %d resource" % fnum)
                files += 1
                children[par] = children.get(par, 0) + 1
                max_id = max(max_id, fnum)
                if par == 2:
                    root_files += 1
            elif typ == 3:
                tpar = struct.unpack(">I", data[10:14])[0]
                tname = data[15:15 + data[14]]
                threads[par] = (tpar, tname)
        for did, (par, name, val) in folders.items():
            th = threads.get(did)
            if th != (par, name):
                self.err("folder %d: thread record missing or pointing elsewhere" % did)
            if children.get(did, 0) != val:
                self.err("folder %d: valence %d, holds %d" % (did, val, children.get(did, 0)))
        if 2 not in folders:
            self.err("catalog: no root folder")
        if f["nmfls"] != root_files:
            self.err("MDB: drNmFls %d, the root holds %d files" % (f["nmfls"], root_files))
        if f["nmrtdirs"] != root_dirs:
            self.err("MDB: drNmRtDirs %d, the root holds %d folders" % (f["nmrtdirs"], root_dirs))
        if f["filcnt"] != files:
            self.err("MDB: drFilCnt %d, the catalog holds %d files" % (f["filcnt"], files))
        if f["dircnt"] != len(folders) - 1:
            self.err("MDB: drDirCnt %d, the catalog holds %d folders" % (f["dircnt"], len(folders) - 1))
        if f["nxtcnid"] <= max_id:
            self.err("MDB: drNxtCNID %d not above the highest id %d" % (f["nxtcnid"], max_id))


def main():
    if len(sys.argv) < 2:
        raise SystemExit(__doc__)
    with open(sys.argv[1], "rb") as fh:
        data = fh.read()
    start = int(sys.argv[2]) if len(sys.argv) > 2 else 0
    c = Checker(data, start)
    c.run()
    for e in c.errors:
        print(e)
    if c.errors:
        sys.exit(1)
    print("ok")


if __name__ == "__main__":
    main()
