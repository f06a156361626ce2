#!/usr/bin/env bash
# Writes the committed seed inputs under fuzz/seeds/<target>/ from tools/phantom and a few
# hand-made texts and packages. Run it again when a fixture format changes; it needs a normal
# build with velk-phantom (VELK_BUILD_DIR, default build/) and python3.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
phantom=${VELK_BUILD_DIR:-$root/build}/tools/phantom/velk-phantom
seeds=$root/fuzz/seeds
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

[ -x "$phantom" ] || { echo "build velk-phantom first: $phantom" >&2; exit 1; }
rm -rf "$seeds"
mkdir -p "$seeds"/{multipart,volume_cache,chunk_decompressor,word_package,dicom_series}
mkdir -p "$seeds"/{launch_request,release_manifest,measurements_document}

uid=1.2.826.0.1.3680043.8.498.1
"$phantom" cbct --out "$work/cbct" --dims 4 4 2 --study-uid "$uid" >/dev/null
"$phantom" cbct --out "$work/jpeg-ls" --dims 6 5 1 --syntax jpeg-ls --study-uid "$uid" >/dev/null
"$phantom" cbct --out "$work/jpeg2000" --dims 8 6 1 --syntax jpeg2000 --study-uid "$uid" >/dev/null
"$phantom" panoramic --out "$work/panoramic" --size 32 48 --bits 12 --study-uid "$uid" >/dev/null
"$phantom" cephalometric --out "$work/ceph" --size 32 32 --monochrome1 --syntax jpeg2000 \
    --study-uid "$uid" >/dev/null
cp "$work/cbct/series1/0001.dcm" "$seeds/dicom_series/cbct-explicit-le.dcm"
cp "$work/jpeg-ls/series1/0001.dcm" "$seeds/dicom_series/cbct-jpeg-ls.dcm"
cp "$work/jpeg2000/series1/0001.dcm" "$seeds/dicom_series/cbct-jpeg2000.dcm"
cp "$work/panoramic/panoramic.dcm" "$seeds/dicom_series/panoramic-12-bit.dcm"
cp "$work/ceph/cephalometric.dcm" "$seeds/dicom_series/cephalometric-monochrome1-jpeg2000.dcm"

# name: phantom volume-cache options (chunk digests absent where the chunks should mutate).
volume_caches=(
    "int16-gzip-digests:--digests lower"
    "int16-gzip:--digests absent"
    "float32-zlib:--dtype float32 --zlib --digests absent --slices-per-chunk 3"
    "int16-trailing-bytes:--digests absent --fault trailing-bytes"
    "int16-one-chunk:--dims 3 2 2 --slices-per-chunk 2 --digests upper"
)
for entry in "${volume_caches[@]}"; do
    name=${entry%%:*}
    # shellcheck disable=SC2086  # the options are words on purpose
    "$phantom" volume-cache --out "$work/vc-$name" --uid "$uid" ${entry#*:} >/dev/null
done
"$phantom" volume-cache --out "$work/vc-noise" --uid "$uid" --noise --level 9 --dims 16 16 2 \
    --slices-per-chunk 1 --digests absent >/dev/null
"$phantom" volume-cache --out "$work/vc-stored" --uid "$uid" --level 0 --zlib \
    --digests absent >/dev/null

python3 - "$work" "$seeds" "$uid" <<'EOF'
import glob, gzip, io, json, os, struct, sys, zipfile, zlib

work, seeds, uid = sys.argv[1:]

def write(path, data):
    with open(os.path.join(seeds, path), "wb") as f:
        f.write(data)

def read(path):
    with open(path, "rb") as f:
        return f.read()

# The volume-cache target: requested UID, manifest, then the chunk files by index.
separator = b"\n--velk-fuzz-file--\n"
for folder in sorted(glob.glob(os.path.join(work, "vc-*"))):
    name = os.path.basename(folder)[3:]
    manifest = read(os.path.join(folder, "manifest.json"))
    indexes = sorted(c["index"] for c in json.loads(manifest)["chunks"])
    chunks = [read(os.path.join(folder, f"chunk-{i}.bin.gz")) for i in indexes]
    requested = b"" if name == "int16-one-chunk" else uid.encode()
    write(f"volume_cache/{name}", requested + b"\n" + separator.join([manifest] + chunks))
    write(f"chunk_decompressor/{name}-chunk-0.bin.gz", chunks[0])

raw = bytes(range(256)) * 4
write("chunk_decompressor/gzip-empty-stream.gz", gzip.compress(b"", mtime=0))
write("chunk_decompressor/gzip-two-members.gz",
      gzip.compress(raw[:100], mtime=0) + gzip.compress(raw[100:], mtime=0))
named = io.BytesIO()
with gzip.GzipFile(filename="slice.raw", mode="wb", fileobj=named, mtime=0) as f:
    f.write(raw)
write("chunk_decompressor/gzip-with-name.gz", named.getvalue())
write("chunk_decompressor/zlib-stored.z", zlib.compress(raw, 0))
dictionary = zlib.compressobj(9, zlib.DEFLATED, 15, 9, zlib.Z_DEFAULT_STRATEGY, raw[:64])
write("chunk_decompressor/zlib-preset-dictionary.z", dictionary.compress(raw) + dictionary.flush())
raw_deflate = zlib.compressobj(6, zlib.DEFLATED, -15)
write("chunk_decompressor/raw-deflate-no-wrapper",
      raw_deflate.compress(raw) + raw_deflate.flush())

# The multipart target: the Content-Type value, a line feed, the body.
slices = [read(p) for p in sorted(glob.glob(os.path.join(work, "cbct/series1/*.dcm")))]
def body(boundary, parts, eol=b"\r\n", preamble=b"", epilogue=b""):
    out = preamble
    for part in parts:
        out += (b"--" + boundary + eol + b"Content-Type: application/dicom" + eol +
                b"Content-Length: " + str(len(part)).encode() + eol + eol + part + eol)
    return out + b"--" + boundary + b"--" + eol + epilogue
ct = b'multipart/related; type="application/dicom"; boundary='
write("multipart/two-instances-crlf", ct + b"velk-7f3a\n" + body(b"velk-7f3a", slices))
write("multipart/quoted-boundary-lf",
      ct + b'"a b:c"\n' + body(b"a b:c", [b"first\r\n\r\nbody", b"second"], b"\n",
                               b"preamble\r\n", b"\r\nepilogue"))
write("multipart/cut-off", ct + b"velk-7f3a\n" + body(b"velk-7f3a", slices)[:1500])
write("multipart/close-only", b"multipart/related; BOUNDARY=x\n--x--\r\n")

# The Word package target: .docx packages with the parts the editor needs.
types = (b'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
         b'<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
         b'<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.'
         b'relationships+xml"/><Default Extension="xml" ContentType="application/xml"/>'
         b'<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-'
         b'officedocument.wordprocessingml.document.main+xml"/></Types>')
package_rels = (b'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
                b'<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/'
                b'relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/'
                b'officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/>'
                b'</Relationships>')
document_rels = (b'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
                 b'<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/'
                 b'relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/'
                 b'officeDocument/2006/relationships/image" Target="media/image1.png"/>'
                 b'</Relationships>')
def document(body):
    return (b'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
            b'<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" '
            b'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">'
            b'<w:body>' + body + b'</w:body></w:document>')
text = b'<w:p><w:r><w:t>Template text</w:t></w:r></w:p>'
section = b'<w:sectPr><w:pgSz w:w="11906" w:h="16838"/></w:sectPr>'
picture = (b'<w:p><w:r><w:drawing><wp:inline><wp:docPr id="7" name="Logo"/></wp:inline>'
           b'</w:drawing></w:r></w:p>')
def png():
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data)))
    header = struct.pack(">IIBBBBB", 1, 1, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(b"\0\x20\x80\xc0\xff")) + chunk(b"IEND", b""))
def docx(entries, method=zipfile.ZIP_DEFLATED):
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", method) as z:
        for name, data in entries:
            info = zipfile.ZipInfo(name, date_time=(2024, 1, 2, 3, 4, 6))
            info.compress_type = method
            z.writestr(info, data)
    return out.getvalue()
minimal = [("[Content_Types].xml", types), ("_rels/.rels", package_rels),
           ("word/document.xml", document(text + section)),
           ("word/_rels/document.xml.rels", document_rels)]
write("word_package/minimal.docx", docx(minimal))
write("word_package/minimal-stored.docx", docx(minimal, zipfile.ZIP_STORED))
write("word_package/picture-and-folders.docx",
      docx([("word/", b""), ("word/media/", b"")] + minimal[:2] +
           [("word/document.xml", document(picture + text + section)), minimal[3],
            ("word/media/image1.png", png()),
            ("docProps/core.xml", b"<cp:coreProperties/>")]))
write("word_package/no-section.docx",
      docx(minimal[:2] + [("word/document.xml", document(text))] + minimal[3:]))

# The launch-link target: argv, NUL-separated.
links = {
    "vendor-base": [b"/opt/velk/VELKWorkstation",
                    b"velk-viewer://report?studyInstanceUID=1.2.840.113619.2.5&"
                    b"apiBase=https%3A%2F%2Fapi.velk.cloud%2Fv1%2F"],
    "loopback-http": [b"VELKWorkstation", b"--flag",
                      b"velk-viewer://report/?apiBase=http://127.0.0.1:8042&"
                      b"studyInstanceUID=%201.2.3%20"],
    "no-base": [b"velk-viewer://REPORT?studyInstanceUID=1.2.3.4"],
    "user-info": [b"velk-viewer://report?studyInstanceUID=1.2&apiBase=https://u:p@api.velk.cloud"],
    "ipv6-loopback": [b"x", b"velk-viewer://report?studyInstanceUID=9&apiBase=https://[::1]:8443/x"],
}
for name, args in links.items():
    write(f"launch_request/{name}", b"\0".join(args))

# The release-manifest target: the running version, a line feed, the manifest.
manifest = {"schemaVersion": 1, "product": "Velk Diagnostic Viewer", "platform": "windows-x64",
            "installerType": "exe", "version": "1.2.3",
            "url": "https://downloads.velk.cloud/Velk-1.2.3.exe", "sha256": "ab" * 32,
            "signerThumbprint": "b" * 40, "sizeBytes": 104857600}
def release(name, running, **changes):
    write(f"release_manifest/{name}", running.encode() + b"\n" +
          json.dumps({**manifest, **changes}).encode())
release("offer", "1.0.0")
release("not-newer", "1.2.3")
release("long-version", "01.002.0003.7", version="10.0.0")
release("untrusted-url", "1.0.0", url="https://downloads.velk.cloud.example.com/x.exe")
release("fractional-size", "1.0.0", sizeBytes=1.5)
# The measurements target: a per-study measurements document.
def entry(tool, points, **extra):
    return {"tool": tool, "points": points, "planeNormal": [0, 0, 1], **extra}
axes = {"planeAxisX": [1.0, 0.0, 0.0], "planeAxisY": [0.0, 1.0, 0.0]}
def measurements(name, *entries):
    write(f"measurements_document/{name}",
          json.dumps({"version": 1, "annotations": list(entries)}, indent=2).encode())
measurements("every-kind", entry("length", [[0, 0, 0], [1.5, 2, 3]], id=1),
             entry("angle", [[1, 0, 0], [0, 0, 0], [0, 1, 0]], id=2),
             entry("probe", [[0.1, 0.2, 0.3]], id=3),
             entry("rectangleRoi", [[0, 0, 0], [4, 3, 0]], id=4, **axes),
             entry("ellipseRoi", [[0, 0, 0], [4, 3, 0]], id=5, **axes))
measurements("ids-to-mend", entry("probe", [[1, 2, 3]], id=-1), entry("probe", [[1, 2, 3]]),
             entry("probe", [[1, 2, 3]], id=7.0), entry("probe", [[1, 2, 3]], id=-1))
measurements("rejected-entries", entry("none", [[0, 0, 0]]), entry("angle", [[0, 0, 0], [1, 1]]),
             entry("rectangleRoi", [[0, 0, 0], [1, 1, 1]], planeAxisX=[1, 0, 0]))
EOF
echo "seeds written to $seeds"
