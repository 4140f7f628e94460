#!/usr/bin/env python3
"""The processor state as the settings file keeps it under "filterState".

  smoke_state.py decode SETTINGS      prints the stored state's XML text
  smoke_state.py encode XMLFILE       prints the settings value for that XML
  smoke_state.py settings SETTINGS    prints the six engine settings, one "id=value" a line

The value is JUCE's base-64 form ("<byte count>.<6-bit digits, low bits first>")
of the binary-XML block: "VC2!", the 32-bit little-endian text length, the
UTF-8 XML text and a zero byte.
"""
import struct
import sys
import xml.etree.ElementTree as ET

DIGITS = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"


def decode_base64(text):
    count, _, body = text.partition(".")
    size = int(count)
    bits = 0
    nbits = 0
    for ch in body:
        bits |= DIGITS.index(ch) << nbits
        nbits += 6
    return bits.to_bytes((nbits + 7) // 8, "little")[:size].ljust(size, b"\0")


def encode_base64(data):
    # Six bits at a time from the low end, without one huge integer.
    out = []
    acc = nbits = 0
    for byte in data:
        acc |= byte << nbits
        nbits += 8
        while nbits >= 6:
            out.append(DIGITS[acc & 63])
            acc >>= 6
            nbits -= 6
    if nbits:
        out.append(DIGITS[acc & 63])
    return "%d.%s" % (len(data), "".join(out))


def block_xml(block):
    if block[:4] != b"VC2!":
        raise SystemExit("not a state block")
    (length,) = struct.unpack("<I", block[4:8])
    return block[8:8 + length].decode("utf-8")


def stored_value(settings_path):
    root = ET.parse(settings_path).getroot()
    for value in root.iter("VALUE"):
        if value.get("name") == "filterState":
            return value.get("val")
    raise SystemExit("no filterState in " + settings_path)


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in ("decode", "encode", "settings"):
        raise SystemExit(__doc__)
    verb, path = sys.argv[1:]
    if verb == "encode":
        text = open(path, encoding="utf-8").read().encode("utf-8")
        print(encode_base64(b"VC2!" + struct.pack("<I", len(text)) + text + b"\0"))
        return
    xml = block_xml(decode_base64(stored_value(path))).rstrip("\0")
    if verb == "decode":
        print(xml)
        return
    for child in ET.fromstring(xml):
        if child.tag.endswith("InvisibleValueTreeID"):
            for setting in child:
                print("%s=%s" % (setting.tag, setting.get("param")))


if __name__ == "__main__":
    main()
