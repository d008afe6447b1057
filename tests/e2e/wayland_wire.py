"""A Wayland client of the tests' own that speaks the wire protocol directly: a virtual pointer
(wlroots' virtual-pointer protocol) to move and click where headless sway has no pointer at all.

Only the standard library; little-endian, as the compositor runs on the same machine.
"""

import os
import socket
import struct
import time

BTN_LEFT, BTN_RIGHT = 0x110, 0x111
_DISPLAY, _REGISTRY = 1, 2


class Connection:
    def __init__(self, env):
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.connect(os.path.join(env["XDG_RUNTIME_DIR"], env["WAYLAND_DISPLAY"]))
        self.next_id = 3
        self.buffer = b""
        self.globals = {}  # interface: (name, version)
        self.send(_DISPLAY, 1, struct.pack("<I", _REGISTRY))  # get_registry
        self.roundtrip()

    def close(self):
        self.sock.close()

    def new_id(self):
        self.next_id += 1
        return self.next_id - 1

    def send(self, target, opcode, body=b""):
        self.sock.sendall(struct.pack("<II", target, ((8 + len(body)) << 16) | opcode) + body)

    def roundtrip(self):
        callback = self.new_id()
        self.send(_DISPLAY, 0, struct.pack("<I", callback))  # sync
        while True:
            target, opcode, body = self.event()
            if target == _DISPLAY and opcode == 0:
                obj, code, length = struct.unpack_from("<III", body)
                raise RuntimeError(f"Wayland error {code} on object {obj}: {body[12:12 + length - 1]!r}")
            if target == _REGISTRY and opcode == 0:
                name, length = struct.unpack_from("<II", body)
                interface = body[8:8 + length - 1].decode()
                (version,) = struct.unpack_from("<I", body, 8 + _padded(length))
                self.globals[interface] = (name, version)
            if target == callback and opcode == 0:
                return

    def event(self):
        while True:
            if len(self.buffer) >= 8:
                target, word = struct.unpack_from("<II", self.buffer)
                size = word >> 16
                if len(self.buffer) >= size:
                    body, self.buffer = self.buffer[8:size], self.buffer[size:]
                    return target, word & 0xFFFF, body
            data = self.sock.recv(65536)
            if not data:
                raise RuntimeError("the compositor closed the connection")
            self.buffer += data

    def bind(self, interface, version):
        if interface not in self.globals:
            raise RuntimeError(f"the compositor offers no {interface}")
        name, offered = self.globals[interface]
        ident = self.new_id()
        self.send(_REGISTRY, 0, struct.pack("<I", name) + _string(interface)
                  + struct.pack("<II", min(version, offered), ident))
        return ident


class VirtualPointer:
    """A pointer device on the seat while it lives; positions in the desktop's global pixels."""

    def __init__(self, env, screen):
        self.screen = screen
        self.wire = Connection(env)
        manager = self.wire.bind("zwlr_virtual_pointer_manager_v1", 1)
        self.pointer = self.wire.new_id()
        self.wire.send(manager, 0, struct.pack("<II", 0, self.pointer))  # on the default seat
        self.wire.roundtrip()

    def close(self):
        self.wire.send(self.pointer, 8)  # destroy
        self.wire.roundtrip()
        self.wire.close()

    def move(self, x, y):
        self.wire.send(self.pointer, 1, struct.pack("<5I", _now(), x, y, *self.screen))
        self.wire.send(self.pointer, 4)  # frame
        self.wire.roundtrip()

    def button(self, button, pressed):
        self.wire.send(self.pointer, 2, struct.pack("<3I", _now(), button, 1 if pressed else 0))
        self.wire.send(self.pointer, 4)
        self.wire.roundtrip()

    def click(self, x, y, button=BTN_LEFT):
        self.move(x, y)
        time.sleep(0.2)
        self.button(button, True)
        time.sleep(0.1)
        self.button(button, False)
        time.sleep(0.1)


def _now():
    return int(time.monotonic() * 1000) & 0xFFFFFFFF


def _padded(length):
    return (length + 3) & ~3


def _string(text):
    raw = text.encode() + b"\0"
    return struct.pack("<I", len(raw)) + raw + b"\0" * (_padded(len(raw)) - len(raw))
