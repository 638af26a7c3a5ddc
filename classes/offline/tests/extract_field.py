"""Copies one length-delimited field of a protobuf record to a file, read
with nothing but the wire format: extract_field.py <record> <field> <out>.
Exits 1 when the record does not parse or has no such field."""
import sys


def varint(data, pos):
    shift = value = 0
    while True:
        if pos >= len(data) or shift > 63:
            raise ValueError("truncated varint")
        byte = data[pos]
        pos += 1
        value |= (byte & 0x7F) << shift
        shift += 7
        if not byte & 0x80:
            return value, pos


record, wanted, out = open(sys.argv[1], "rb").read(), int(sys.argv[2]), sys.argv[3]
pos, found = 0, None
while pos < len(record):
    tag, pos = varint(record, pos)
    field, wire = tag >> 3, tag & 7
    if wire == 0:
        _, pos = varint(record, pos)
    elif wire == 2:
        size, pos = varint(record, pos)
        if field == wanted:
            found = record[pos:pos + size]
        pos += size
    elif wire == 5:
        pos += 4
    elif wire == 1:
        pos += 8
    else:
        sys.exit(1)
if found is None:
    sys.exit(1)
open(out, "wb").write(found)
