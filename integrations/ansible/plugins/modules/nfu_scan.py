# -*- coding: utf-8 -*-
# No '#!' line: Ansible runs a module without one through the managed host's
# Python as it runs one with '#!/usr/bin/python' (interpreter discovery,
# ansible_python_interpreter), and the package holds no script naming an
# interpreter that Debian does not have.

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r'''
module: nfu_scan
short_description: Finds the lighting-network devices of a site with nfu
description:
  - Runs C(nfu scan --format json) on the managed host and returns the devices that answered, in address order, as
    the fact C(nfu_devices) and as C(devices).
  - Sends only the scan's info requests; it changes nothing and runs in check mode as well.
version_added: 1.5.0
author: Network Firmware Update maintainers
options:
  filter:
    description:
      - Only the devices that pass nfu's strict filter (C(--filter)), for example C(name=dimmer, firmware!=2.4.1).
    type: str
extends_documentation_fragment:
  - network_firmware_update.fleet.nfu
'''

EXAMPLES = r'''
- name: Find the devices of the site
  network_firmware_update.fleet.nfu_scan:

- name: The dimmers, also those behind the router
  network_firmware_update.fleet.nfu_scan:
    filter: name=dimmer
    targets:
      - 10.20.0.0/22
  register: dimmers

- name: Name every device found
  ansible.builtin.debug:
    msg: "{{ item.name }} at {{ item.ip }} runs {{ item.firmware }}"
  loop: "{{ ansible_facts.nfu_devices }}"
'''

RETURN = r'''
devices:
  description:
    - The devices that answered, in address order, each with the keys of C(nfu scan --format json).
    - The same list is set as the fact C(nfu_devices).
  returned: success
  type: list
  elements: dict
  contains:
    name:
      description: The name the device reports.
      type: str
      sample: Stage Left
    ip:
      description: The address it answers from.
      type: str
      sample: 10.77.0.11
    mac:
      description: Its MAC address.
      type: str
      sample: 00:50:C2:00:00:0B
    serial:
      description: Its serial number; null for a device without one.
      type: int
      sample: 1002
    platform:
      description: Its hardware platform.
      type: int
      sample: 258
    firmware:
      description: Its firmware version, or C(No firmware).
      type: str
      sample: 2.4.1
    static_ip:
      description: Its configured static address; C(0.0.0.0) when it uses dynamic addressing.
      type: str
      sample: 10.77.0.11
    mask:
      description: Its configured network mask.
      type: str
      sample: 255.255.255.0
    gateway:
      description: Its configured gateway; C(0.0.0.0) when none is configured.
      type: str
      sample: 0.0.0.0
    reachable:
      description: Whether its address lies in the subnet of a usable interface of the managed host.
      type: bool
      sample: true
cmd:
  description: The nfu command that ran.
  returned: always
  type: list
  elements: str
  sample: [nfu, --quiet, scan, --format, json]
rc:
  description: nfu's exit status.
  returned: always
  type: int
  sample: 0
stderr:
  description: nfu's messages.
  returned: always
  type: str
  sample: ''
'''

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.network_firmware_update.fleet.plugins.module_utils import nfu

DECLARED_OPTIONS = nfu.declared_options(dict(
    filter=dict(type='str'),
))


def main():
    module = AnsibleModule(argument_spec=DECLARED_OPTIONS, supports_check_mode=True)
    args = nfu.command(module, 'scan') + ['--format', 'json']
    if module.params['filter'] is not None:
        args += ['--filter', module.params['filter']]
    rc, out, err = nfu.run(module, args)
    result = dict(changed=False, cmd=args, rc=rc, stderr=err)
    if rc != nfu.EXIT_DONE:
        # Exit 1 with a list: a scan target could not be asked; the list is
        # not the whole site.
        devices = []
        if out.strip():
            devices = nfu.parse_json(module, out, "the scan's output", **result)
        module.fail_json(msg=nfu.failure_message('scan', rc, err, []), devices=devices, **result)
    devices = nfu.parse_json(module, out, "the scan's output", **result)
    if not isinstance(devices, list):
        module.fail_json(msg="nfu: the scan's output is no list of devices", stdout=out, **result)
    module.exit_json(devices=devices, ansible_facts=dict(nfu_devices=devices), **result)


if __name__ == '__main__':
    main()
