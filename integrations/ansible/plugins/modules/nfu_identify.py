# -*- coding: utf-8 -*-
# No '#!' line: Ansible runs a module without one through the managed host's
# Python as it runs one with '#!/usr/bin/python' (interpreter discovery,
# ansible_python_interpreter), and the package holds no script naming an
# interpreter that Debian does not have.

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r'''
module: nfu_identify
short_description: Makes lighting-network devices identify themselves with nfu
description:
  - Runs C(nfu identify) on the managed host - the targeted devices identify themselves for five seconds, so that
    a technician on site finds them.
  - The task is C(changed) when some device was asked to identify itself.
  - In check mode nfu scans and plans (C(--dry-run)) and sends nothing else.
  - The task fails when nfu exits with status 1 or 2, with nfu's message and the failed devices named.
version_added: 1.5.0
author: Network Firmware Update maintainers
extends_documentation_fragment:
  - network_firmware_update.fleet.nfu
  - network_firmware_update.fleet.nfu.targeting
'''

EXAMPLES = r'''
- name: Show the technician the two panels of the foyer
  network_firmware_update.fleet.nfu_identify:
    filter: name=foyer
    expect: 2

- name: The device with this MAC address
  network_firmware_update.fleet.nfu_identify:
    mac:
      - 00:50:c2:12:34:56
'''

RETURN = r'''
devices:
  description:
    - Each targeted device with the keys of C(nfu scan --format json), C(result) (C(done), C(failed) or
      C(not-found)) and C(message); in check mode C(action) and C(reason) instead of C(result) and C(message).
  returned: when nfu ran
  type: list
  elements: dict
  sample: [{name: Foyer Panel, ip: 10.77.0.10, mac: '00:50:C2:12:34:56', result: done, message: null}]
summary:
  description: The number of devices of each result.
  returned: when not in check mode and nfu ran
  type: dict
  sample: {done: 1, failed: 0, not-found: 0}
not_found:
  description: The targets no device answered from, as given.
  returned: when nfu ran
  type: list
  elements: str
  sample: []
failed_devices:
  description: The devices that were not done, each named with its result and nfu's message.
  returned: when the task failed after nfu ran
  type: list
  elements: str
  sample: ['10.77.0.99: not-found']
cmd:
  description: The nfu command that ran.
  returned: always
  type: list
  elements: str
  sample: [nfu, --quiet, identify, --filter, name=foyer, --format, json]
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

DECLARED_OPTIONS = nfu.declared_options(nfu.TARGETING_OPTIONS)


def main():
    module = AnsibleModule(argument_spec=DECLARED_OPTIONS, supports_check_mode=True)
    if not nfu.targeting_given(module.params):
        module.fail_json(msg='nfu_identify: no devices named: give all, ip, mac, serial or filter')
    args = nfu.command(module, 'identify') + nfu.targeting(module.params)
    if module.check_mode:
        args.append('--dry-run')
    args += ['--format', 'json']
    rc, out, err = nfu.run(module, args)
    nfu.finish_device_command(module, args, rc, out, err, 'identify')


if __name__ == '__main__':
    main()
