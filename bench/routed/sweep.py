#!/usr/bin/env python3
"""A raw unicast sweep of routed devices, as a scan target swept by unicast would send it.

Run it in the host namespace of a routed lab (bench/routed/run does). It sends
one info request (the 8-byte header, opcode 0x0010) to each address
10.100.K.2 ... of the given subnets, paced at --rate datagrams a second on an
absolute schedule, reads the replies (opcode 0x0011) on port 6464 as it goes
and afterwards until none came for --quiet seconds, and prints one line of
key=value figures:

  sent answered replies paced seconds rcvbuf drops

paced: seconds from the first request to the last; seconds: from the first
request to the last reply; rcvbuf: the socket's receive buffer, as a machine
with default limits grants it to the program's endpoint, which asks for 2 MiB
(net.core.rmem_max 212992, doubled by the kernel); drops: datagrams this
namespace's UDP dropped for a full receive buffer meanwhile (RcvbufErrors).
"""
import argparse
import errno
import select
import socket
import time

PORT = 6464
INFO_REQUEST = bytes.fromhex("1234567800100000")
INFO_REPLY = b"\x00\x11"
DEFAULT_RECEIVE_BUFFER_MAX = 212992


def rcvbuf_errors():
    with open("/proc/net/snmp") as snmp:
        lines = [line.split() for line in snmp if line.startswith("Udp:")]
    return int(lines[1][lines[0].index("RcvbufErrors")])


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--rate", type=float, default=2000, help="datagrams a second (default 2000)")
    parser.add_argument("--subnets", type=int, default=40)
    parser.add_argument("--per-subnet", type=int, default=250)
    parser.add_argument("--quiet", type=float, default=1.0, help="seconds without a reply that end it")
    args = parser.parse_args()
    addresses = ["10.100.%d.%d" % (k, 2 + i) for k in range(args.subnets) for i in range(args.per_subnet)]

    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, DEFAULT_RECEIVE_BUFFER_MAX)
    s.bind(("", PORT))
    s.setblocking(False)
    rcvbuf = s.getsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF)
    drops_before = rcvbuf_errors()

    answered = set()
    replies = 0
    last_reply = None

    def drain():
        nonlocal replies, last_reply
        while True:
            try:
                data, (address, _) = s.recvfrom(2048)
            except BlockingIOError:
                return
            if data[4:6] == INFO_REPLY:
                replies += 1
                answered.add(address)
                last_reply = time.monotonic()

    start = time.monotonic()
    for i, address in enumerate(addresses):
        due = start + i / args.rate
        while True:
            wait = due - time.monotonic()
            if wait <= 0:
                break
            if select.select([s], [], [], wait)[0]:
                drain()
        while True:
            try:
                s.sendto(INFO_REQUEST, (address, PORT))
                break
            except OSError as e:
                if e.errno not in (errno.EAGAIN, errno.ENOBUFS):
                    raise
                select.select([], [s], [], 0.01)
        drain()
    paced = time.monotonic() - start

    while len(answered) < len(addresses) and select.select([s], [], [], args.quiet)[0]:
        drain()
    seconds = (last_reply or time.monotonic()) - start
    print("sent=%d answered=%d replies=%d paced=%.2f seconds=%.2f rcvbuf=%d drops=%d"
          % (len(addresses), len(answered), replies, paced, seconds, rcvbuf, rcvbuf_errors() - drops_before))


if __name__ == "__main__":
    main()
