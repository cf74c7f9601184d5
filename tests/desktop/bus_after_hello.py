#!/usr/bin/env python3
"""A session bus that welcomes its clients and then misbehaves.

    bus_after_hello.py SOCKET REAL_BUS_ADDRESS BEHAVIOUR

Listens on the local socket SOCKET and relays each client to the real bus
(a private dbus-daemon): the authentication and the bus's first message
(its answer to Hello) pass unchanged; what the bus says after that is
BEHAVIOUR:
  late:SECONDS  passed on SECONDS late, in order
  silent        never passed on
  garbled       replaced by as many bytes of garbage
  closing       the connection is closed instead
What clients say always reaches the bus. Prints "ready" once it listens.
"""

import asyncio
import sys

from gi.repository import Gio

GARBAGE = bytes(range(0x80, 0x100))


async def relay(client_reader, client_writer, address, behaviour):
    path = address.split('unix:path=', 1)[1].split(',')[0]
    bus_reader, bus_writer = await asyncio.open_unix_connection(path)

    async def client_to_bus():
        while chunk := await client_reader.read(65536):
            bus_writer.write(chunk)
            await bus_writer.drain()
        bus_writer.close()

    async def bus_to_client():
        # The authentication's lines, until the first message begins with
        # its byte order mark; GLib tells the message's length from its
        # fixed header.
        while (first := await bus_reader.readexactly(1)) not in (b'l', b'B'):
            client_writer.write(first + await bus_reader.readuntil(b'\r\n'))
        header = first + await bus_reader.readexactly(15)
        hello_answer = header + await bus_reader.readexactly(Gio.DBusMessage.bytes_needed(header) - 16)
        client_writer.write(hello_answer)
        await client_writer.drain()

        if behaviour == 'closing':
            client_writer.close()
            return
        delay = float(behaviour.split(':', 1)[1]) if behaviour.startswith('late:') else 0.0
        while chunk := await bus_reader.read(65536):
            if behaviour == 'silent':
                continue
            if behaviour == 'garbled':
                chunk = (GARBAGE * (len(chunk) // len(GARBAGE) + 1))[:len(chunk)]
            if delay:
                asyncio.get_running_loop().call_later(delay, client_writer.write, chunk)
            else:
                client_writer.write(chunk)

    try:
        await asyncio.gather(client_to_bus(), bus_to_client())
    except (ConnectionError, asyncio.IncompleteReadError):
        pass


async def main(socket, address, behaviour):
    server = await asyncio.start_unix_server(
        lambda r, w: relay(r, w, address, behaviour), path=socket)
    print('ready', flush=True)
    async with server:
        await server.serve_forever()


if __name__ == '__main__':
    asyncio.run(main(*sys.argv[1:4]))
