# -*- coding: utf-8 -*-
# No '#!' line: Ansible runs a module without one through the managed host's
# Python as it runs one with '#!/usr/bin/python' (interpreter discovery,
# ansible_python_interpreter), and the package holds no script naming an
# interpreter that Debian does not have.

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r'''
module: nfu_set_ip
short_description: Sets the IPv4 settings of lighting-network devices with nfu
description:
  - Runs C(nfu set-ip) on the managed host - the targeted devices get dynamic addressing (I(dhcp)) or static
    addresses from I(address) on (the first device I(address), the next ones the following addresses, in the order
    of I(ip), otherwise in address order), then nfu scans again and says where each device answers now.
  - Idempotent - nfu's plan (C(--dry-run)) comes first, and when every targeted device has the settings it would get
    already, nothing more is sent and the task is not C(changed).
  - In check mode only the plan is made (a scan, nothing else sent); the task is C(changed) when some device would
    get new settings.
  - nfu refuses settings that would collide or leave the subnet (an address a listed device answers from, the
    subnet's network or broadcast address, a gateway outside the subnet) with nothing sent; the task fails then,
    and when nfu exits with status 1, with nfu's message and the failed devices named.
version_added: 1.5.0
author: Network Firmware Update maintainers
options:
  dhcp:
    description:
      - Dynamic addressing (nfu's C(--dhcp)). Either this or I(address) and I(mask).
    type: bool
    default: false
  address:
    description:
      - The static address of the first device; the next devices get the following addresses (nfu's C(--address)).
    type: str
  mask:
    description:
      - The network mask of the static settings (nfu's C(--mask)).
    type: str
  gateway:
    description:
      - The gateway of the static settings (nfu's C(--gateway)); by default none (C(0.0.0.0)).
    type: str
  allow_out_of_reach:
    description:
      - Send also when a device found through I(targets) would be out of this host's reach afterwards (dynamic
        addressing, or an address in another subnet; nfu's C(--yes)). Without it nfu refuses with nothing sent.
    type: bool
    default: false
extends_documentation_fragment:
  - network_firmware_update.fleet.nfu
  - network_firmware_update.fleet.nfu.targeting
'''

EXAMPLES = r'''
- name: The three panels get 10.77.0.20, .21 and .22 in this order
  network_firmware_update.fleet.nfu_set_ip:
    ip: [10.77.0.12, 10.77.0.10, 10.77.0.11]
    address: 10.77.0.20
    mask: 255.255.255.0
    gateway: 10.77.0.254

- name: Every dimmer back to DHCP
  network_firmware_update.fleet.nfu_set_ip:
    filter: name=dimmer
    dhcp: true
'''

RETURN = r'''
devices:
  description:
    - After a change, each targeted device with the keys of C(nfu scan --format json), C(result) (C(done),
      C(failed) or C(not-found)), C(message) and C(new) (the settings it got).
    - Without a change and in check mode, nfu's plan - each device with C(action), C(reason) and C(new).
  returned: when nfu ran
  type: list
  elements: dict
  sample: [{name: Foyer Panel, ip: 10.77.0.20, result: done, message: null,
            new: {address: 10.77.0.20, mask: 255.255.255.0, gateway: 10.77.0.254}}]
summary:
  description: The number of devices of each result.
  returned: when the settings were sent
  type: dict
  sample: {done: 3, failed: 0, not-found: 0}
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
  sample: ['Foyer Panel (10.77.0.10, MAC 00:50:C2:12:34:56, serial 1001): failed: no answer from 10.77.0.20']
cmd:
  description: The last nfu command that ran.
  returned: always
  type: list
  elements: str
  sample: [nfu, --quiet, set-ip, --filter, name=dimmer, --dhcp, --format, json]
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

DECLARED_OPTIONS = nfu.declared_options(nfu.TARGETING_OPTIONS, dict(
    dhcp=dict(type='bool', default=False),
    address=dict(type='str'),
    mask=dict(type='str'),
    gateway=dict(type='str'),
    allow_out_of_reach=dict(type='bool', default=False),
))

NO_ADDRESS = '0.0.0.0'


def has_settings(device):
    """Whether the device has the settings the plan gives it already."""
    new = device.get('new')
    if new == 'dhcp' or (isinstance(new, dict) and new.get('dhcp')):
        return device.get('static_ip') == NO_ADDRESS
    if not isinstance(new, dict) or not new.get('address'):
        return False
    return (device.get('static_ip') == new.get('address') and device.get('mask') == new.get('mask') and
            (device.get('gateway') or NO_ADDRESS) == (new.get('gateway') or NO_ADDRESS))


def main():
    module = AnsibleModule(argument_spec=DECLARED_OPTIONS, supports_check_mode=True,
                           required_together=[('address', 'mask')], required_by=dict(gateway='address'))
    p = module.params
    if not nfu.targeting_given(p):
        module.fail_json(msg='nfu_set_ip: no devices named: give all, ip, mac, serial or filter')
    if p['dhcp'] == bool(p['address']):
        module.fail_json(msg='nfu_set_ip: give either dhcp: true or address and mask')
    args = nfu.command(module, 'set-ip') + nfu.targeting(p)
    if p['dhcp']:
        args.append('--dhcp')
    else:
        args += ['--address', p['address'], '--mask', p['mask']]
        if p['gateway']:
            args += ['--gateway', p['gateway']]
    if p['allow_out_of_reach']:
        args.append('--yes')
    args += ['--format', 'json']

    plan_args = args + ['--dry-run']
    rc, out, err = nfu.run(module, plan_args)
    result = dict(changed=False, cmd=plan_args, rc=rc, stderr=err)
    plan = nfu.parse_json(module, out, 'the plan of --dry-run', **result) if out.strip() else {}
    devices = plan.get('devices', []) if isinstance(plan, dict) else []
    pending = [device for device in devices if device.get('action') == 'set-ip' and not has_settings(device)]
    result.update(devices=devices, not_found=nfu.not_found_of(plan, devices), changed=bool(pending))
    if rc != nfu.EXIT_DONE:
        result['failed_devices'] = ['%s: not-found' % target for target in result['not_found']]
        module.fail_json(msg=nfu.failure_message('set-ip', rc, err, result['failed_devices']), **result)
    if module.check_mode or not pending:
        module.exit_json(**result)
    rc, out, err = nfu.run(module, args)
    nfu.finish_device_command(module, args, rc, out, err, 'set-ip')


if __name__ == '__main__':
    main()
