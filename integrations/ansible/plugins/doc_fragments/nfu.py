# -*- coding: utf-8 -*-
# The options every module of the collection shares (module_utils/nfu.py
# declares them for AnsibleModule).

from __future__ import absolute_import, division, print_function

__metaclass__ = type


class ModuleDocFragment(object):

    DOCUMENTATION = r'''
options:
  nfu:
    description:
      - The path of C(nfu), or a command that runs it with arguments of its own, split as a shell splits words
        (for example C(sudo -u lights nfu)).
      - nfu is run on the managed host, the site's computer on the lighting network.
    type: str
    default: nfu
  targets:
    description:
      - Scan targets behind a router, which the broadcast does not reach (nfu's C(--target)) - an address, a range
        such as C(10.20.3.10-10.20.3.99) or a block such as C(10.20.0.0/22).
    type: list
    elements: str
    default: []
  interface:
    description:
      - The IPv4 address of the network interface to use (nfu's C(--interface)); by default every usable one.
    type: str
notes:
  - nfu's exit status 1 (a device failed, a target not found, fewer devices than expected), 2 (bad input, nothing
    sent beyond perhaps the scan) and 130 (interrupted) fail the task with nfu's message.
requirements:
  - nfu (Network Firmware Update) on the managed host.
'''

    TARGETING = r'''
options:
  all:
    description:
      - Every device the scan finds (nfu's C(--all)).
    type: bool
    default: false
  ip:
    description:
      - The devices at these addresses (nfu's C(--ip)). An address no device answers from is a target not found,
        which fails the task; the other targets are still done.
    type: list
    elements: str
    default: []
  mac:
    description:
      - The devices with these MAC addresses (nfu's C(--mac)), written C(aa:bb:cc:dd:ee:ff) or with C(-), in any
        case. A MAC no device reports is a target not found.
    type: list
    elements: str
    default: []
  serial:
    description:
      - The devices with these serial numbers (nfu's C(--serial)). A serial number no device reports is a target
        not found.
    type: list
    elements: int
    default: []
  filter:
    description:
      - nfu's strict filter (C(--filter)), for example C(name=dimmer, firmware!=2.4.1). It narrows the devices named
        by I(ip), I(mac) and I(serial), or selects among all devices when none of them is given.
      - A filter nfu cannot read fails the task before anything is sent.
    type: str
  expect:
    description:
      - The number of devices the task must act on at least (nfu's C(--expect)). With fewer, the task fails and
        nothing is sent to any device.
    type: int
'''
