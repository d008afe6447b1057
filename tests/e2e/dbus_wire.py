"""A D-Bus client that sends method calls with whatever arguments it is given, right or wrong,
and reads back what kind of answer comes: the tests call the applet the way a hostile program
on the session bus could, which gdbus and dbus-send refuse to do.

Only the standard library, little-endian only, the EXTERNAL authentication only.
"""

import os
import socket
import struct
import time

_ALIGN = {"y": 1, "b": 4, "n": 2, "q": 2, "i": 4, "u": 4, "x": 8, "t": 8, "d": 8, "s": 4, "o": 4,
          "g": 1, "a": 4, "(": 8, "{": 8, "v": 1}
_FIXED = {"y": "B", "b": "I", "n": "h", "q": "H", "i": "i", "u": "I", "x": "q", "t": "Q", "d": "d"}
METHOD_CALL, METHOD_RETURN, ERROR, SIGNAL = 1, 2, 3, 4


def _one_type(signature, at=0):
    """The end of the single complete type that starts at signature[at]."""
    c = signature[at]
    if c == "a":
        return _one_type(signature, at + 1)
    if c in "({":
        close = ")" if c == "(" else "}"
        at += 1
        while signature[at] != close:
            at = _one_type(signature, at)
        return at + 1
    return at + 1


def split_types(signature):
    types, at = [], 0
    while at < len(signature):
        end = _one_type(signature, at)
        types.append(signature[at:end])
        at = end
    return types


class _Writer:
    def __init__(self):
        self.data = bytearray()

    def pad(self, alignment):
        self.data += b"\0" * (-len(self.data) % alignment)

    def value(self, kind, value):
        c = kind[0]
        self.pad(_ALIGN[c])
        if c in _FIXED:
            self.data += struct.pack("<" + _FIXED[c], int(value) if c == "b" else value)
        elif c in "so":
            raw = value.encode()
            self.data += struct.pack("<I", len(raw)) + raw + b"\0"
        elif c == "g":
            raw = value.encode()
            self.data += struct.pack("<B", len(raw)) + raw + b"\0"
        elif c == "v":
            inner, inner_value = value
            self.value("g", inner)
            self.value(inner, inner_value)
        elif c == "a":
            element = kind[1:]
            length_at = len(self.data)
            self.data += b"\0\0\0\0"
            self.pad(_ALIGN[element[0]])
            start = len(self.data)
            for item in value:
                self.value(element, item)
            struct.pack_into("<I", self.data, length_at, len(self.data) - start)
        elif c in "({":
            for field, item in zip(split_types(kind[1:-1]), value):
                self.value(field, item)
        else:
            raise ValueError(f"cannot write type {kind}")


def marshal(signature, values):
    writer = _Writer()
    kinds = split_types(signature)
    if len(kinds) != len(values):
        raise ValueError(f"{len(values)} values for the signature {signature!r}")
    for kind, value in zip(kinds, values):
        writer.value(kind, value)
    return bytes(writer.data)


class Answer:
    def __init__(self, kind, error, signature):
        self.kind, self.error, self.signature = kind, error, signature

    def __repr__(self):
        if self.kind == ERROR:
            return f"error {self.error}"
        return f"return ({self.signature})"


def _connect_address(address):
    for part in address.split(";"):
        transport, _, params = part.partition(":")
        fields = dict(p.split("=", 1) for p in params.split(",") if "=" in p)
        if transport != "unix":
            continue
        if "path" in fields:
            return fields["path"]
        if "abstract" in fields:
            return "\0" + fields["abstract"]
    raise ValueError(f"no unix address in {address!r}")


class Bus:
    """One connection to the bus at address."""

    def __init__(self, address, timeout=5.0):
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.settimeout(timeout)
        self.sock.connect(_connect_address(address))
        self.buffer = b""
        self.serial = 0
        uid = str(os.getuid()).encode().hex()
        self.sock.sendall(b"\0AUTH EXTERNAL " + uid.encode() + b"\r\n")
        line = self._line()
        if not line.startswith(b"OK "):
            raise ConnectionError(f"the bus refused us: {line!r}")
        self.sock.sendall(b"BEGIN\r\n")
        hello = self.call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "Hello")
        if hello.kind != METHOD_RETURN:
            raise ConnectionError(f"Hello answered {hello}")

    def close(self):
        self.sock.close()

    def _line(self):
        while b"\r\n" not in self.buffer:
            chunk = self.sock.recv(4096)
            if not chunk:
                raise ConnectionError("the bus closed the connection")
            self.buffer += chunk
        line, _, self.buffer = self.buffer.partition(b"\r\n")
        return line

    def _read(self, count):
        while len(self.buffer) < count:
            chunk = self.sock.recv(65536)
            if not chunk:
                raise ConnectionError("the bus closed the connection")
            self.buffer += chunk
        data, self.buffer = self.buffer[:count], self.buffer[count:]
        return data

    def call(self, destination, path, interface, member, signature="", *values, timeout=10.0):
        """Sends one call and answers the reply to it (a return or an error)."""
        self.serial += 1
        body = marshal(signature, list(values))
        fields = [(1, "o", path), (3, "s", member), (6, "s", destination)]
        if interface:
            fields.append((2, "s", interface))
        if signature:
            fields.append((8, "g", signature))
        head = _Writer()
        head.data += struct.pack("<cBBBII", b"l", METHOD_CALL, 0, 1, len(body), self.serial)
        head.value("a(yv)", [(code, (kind, value)) for code, kind, value in fields])
        head.pad(8)
        self.sock.sendall(bytes(head.data) + body)
        deadline = time.monotonic() + timeout
        while True:
            self.sock.settimeout(max(0.1, deadline - time.monotonic()))
            kind, reply_to, error, reply_signature = self._message()
            if kind in (METHOD_RETURN, ERROR) and reply_to == self.serial:
                return Answer(kind, error, reply_signature)

    def _message(self):
        fixed = self._read(16)
        if fixed[0:1] != b"l":
            raise ConnectionError("a big-endian message: not read here")
        kind = fixed[1]
        body_length, _, fields_length = struct.unpack_from("<III", fixed, 4)
        fields = self._read(fields_length)
        self._read(-(16 + fields_length) % 8)
        self._read(body_length)
        values = {}
        at = 0
        while at < len(fields):
            at += -at % 8
            code = fields[at]
            sig_length = fields[at + 1]
            kind_of_value = fields[at + 2 : at + 2 + sig_length].decode()
            at += 3 + sig_length
            if kind_of_value in ("s", "o"):
                at += -at % 4
                (length,) = struct.unpack_from("<I", fields, at)
                values[code] = fields[at + 4 : at + 4 + length].decode(errors="replace")
                at += 5 + length
            elif kind_of_value == "g":
                length = fields[at]
                values[code] = fields[at + 1 : at + 1 + length].decode()
                at += 2 + length
            elif kind_of_value == "u":
                at += -at % 4
                (values[code],) = struct.unpack_from("<I", fields, at)
                at += 4
            else:
                raise ConnectionError(f"a header field of type {kind_of_value}")
        return kind, values.get(5), values.get(4), values.get(8, "")
