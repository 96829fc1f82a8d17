# -*- coding: utf-8 -*-
# No '#!' line: Ansible runs a module without one through the managed host's
# Python as it runs one with '#!/usr/bin/python' (interpreter discovery,
# ansible_python_interpreter), and the package holds no script naming an
# interpreter that Debian does not have.

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r'''
module: nfu_flash
short_description: Updates the firmware of lighting-network devices with nfu
description:
  - Runs C(nfu flash) on the managed host, which scans, then updates the firmware of the targeted devices, one after the
    other or I(parallel) at once, and returns the update record of each device.
  - Idempotent through I(expect_firmware) - devices that already report that firmware are left alone (result
    C(current)), and the task is C(changed) only when some device was updated. Without I(expect_firmware) every
    targeted device is updated on every run.
  - In check mode nfu scans and plans (C(--dry-run)) and sends nothing else; the task is C(changed) when some
    device would be updated.
  - The task fails when nfu exits with status 1 or 2 (a device failed, a target was not found, fewer devices than
    I(expect), bad input), with nfu's message and the failed devices named.
version_added: 1.5.0
author: Network Firmware Update maintainers
options:
  image:
    description:
      - The firmware image file on the managed host, plain or scrambled. nfu checks it before anything is sent.
    type: path
    required: true
  expect_firmware:
    description:
      - The firmware text the devices report after the update (nfu's C(--expect-firmware)). A device that reports
        it already is not touched; one that reports another text after its update has failed (C(mismatch)).
    type: str
  parallel:
    description:
      - Devices updated at once (1 to 64; nfu's C(--parallel)). By default one after the other.
    type: int
  keep_going:
    description:
      - After a failed device, go on with the next ones (nfu's C(--keep-going)). Without it nfu stops at the first
        failure and the devices after it are C(not-tried).
    type: bool
    default: false
  journal:
    description:
      - The update journal to append the records to (nfu's C(--journal)); by default the user's,
        C($XDG_STATE_HOME/network-firmware-update/journal.jsonl).
    type: path
extends_documentation_fragment:
  - network_firmware_update.fleet.nfu
  - network_firmware_update.fleet.nfu.targeting
'''

EXAMPLES = r'''
- name: Bring every dimmer to 2.5, three at a time; a second run touches none
  network_firmware_update.fleet.nfu_flash:
    image: /srv/firmware/dimmer-2.5.dfu
    filter: name=dimmer
    expect_firmware: "2.5"
    parallel: 3
  register: flashed

- name: What each device got
  ansible.builtin.debug:
    msg: "{{ item.name }} ({{ item.ip }}): {{ item.result }}, {{ item.firmware_before }} -> {{ item.firmware_after }}"
  loop: "{{ flashed.devices }}"

- name: Two devices by serial number, and insist that both are there
  network_firmware_update.fleet.nfu_flash:
    image: /srv/firmware/panel-3.1.dfu
    serial: [1001, 1002]
    expect: 2
    expect_firmware: "3.1"
    keep_going: true
'''

RETURN = r'''
devices:
  description:
    - The update record of each targeted device, in address order, as nfu's report and journal hold it; a target
      no device answered from is a record with result C(not-found).
  returned: when not in check mode and nfu ran the update (also when it failed)
  type: list
  elements: dict
  contains:
    started:
      description: When the device's update began, UTC, ISO 8601; null when it did not begin.
      type: str
      sample: '2026-12-17T21:45:15Z'
    ended:
      description: When it ended, UTC, ISO 8601.
      type: str
      sample: '2026-12-17T21:45:23Z'
    name:
      description: The device's name.
      type: str
      sample: Stage Left
    ip:
      description: Its address.
      type: str
      sample: 10.77.0.11
    mac:
      description: Its MAC address.
      type: str
      sample: 00:50:C2:00:00:0B
    serial:
      description: Its serial number.
      type: int
      sample: 1002
    platform:
      description: Its platform.
      type: int
      sample: 258
    image:
      description: The image's file name, size and CRC-32 as the device holds it.
      type: dict
      sample: {file: dimmer-2.5.dfu, size: 120000, crc32: A34BB09F}
    firmware_before:
      description: The firmware the device reported before.
      type: str
      sample: 2.4.1
    firmware_after:
      description: The firmware it reported afterwards.
      type: str
      sample: '2.5'
    result:
      description: >-
        C(updated), C(current), C(unconfirmed), C(mismatch), C(not-suitable), C(failed), C(not-tried),
        C(interrupted) or C(not-found).
      type: str
      sample: updated
    message:
      description: Why it failed or was skipped.
      type: str
      sample: unable to connect to device
    seconds:
      description: From its first request to its end.
      type: float
      sample: 7.4
summary:
  description: The number of devices of each result.
  returned: when not in check mode and nfu ran the update
  type: dict
  sample: {updated: 3, current: 0, unconfirmed: 0, mismatch: 0, not-suitable: 0, failed: 0, not-tried: 0,
           interrupted: 0, not-found: 0}
image:
  description: The image (file and CRC-32; in check mode also its size).
  returned: when nfu read the image
  type: dict
  sample: {file: /srv/firmware/dimmer-2.5.dfu, crc32: A34BB09F}
plan:
  description:
    - In check mode, what nfu would do with each targeted device - the keys of C(nfu scan --format json) with
      C(action) (C(update) or C(skip)) and C(reason) (null, C(current), C(not-suitable) or a text).
  returned: in check mode
  type: list
  elements: dict
  sample: [{name: Stage Left, ip: 10.77.0.11, firmware: 2.4.1, action: update, reason: null}]
not_found:
  description: The targets no device answered from, as given.
  returned: when nfu ran
  type: list
  elements: str
  sample: ['10.77.0.99']
failed_devices:
  description: The devices that were not done, each named with its result and nfu's message.
  returned: when the task failed after nfu ran the update
  type: list
  elements: str
  sample: ['Stage Left (10.77.0.11, MAC 00:50:C2:00:00:0B, serial 1002): failed: unable to connect to device']
cmd:
  description: The nfu command that ran.
  returned: always
  type: list
  elements: str
  sample: [nfu, --quiet, flash, /srv/firmware/dimmer-2.5.dfu, --all, --format, json]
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
    image=dict(type='path', required=True),
    expect_firmware=dict(type='str'),
    parallel=dict(type='int'),
    keep_going=dict(type='bool', default=False),
    journal=dict(type='path'),
))

# Results of a device that is done, and of one whose firmware was not touched.
DONE = ('updated', 'current')
UNTOUCHED = ('current', 'not-suitable', 'not-tried', 'not-found')


def flash_args(module):
    p = module.params
    args = nfu.command(module, 'flash') + [p['image']] + nfu.targeting(p)
    if p['expect_firmware'] is not None:
        args += ['--expect-firmware', p['expect_firmware']]
    if p['parallel'] is not None:
        args += ['--parallel', str(p['parallel'])]
    if p['keep_going']:
        args.append('--keep-going')
    if p['journal']:
        args += ['--journal', p['journal']]
    return args


def dry_run(module):
    args = flash_args(module) + ['--dry-run', '--format', 'json']
    rc, out, err = nfu.run(module, args)
    result = dict(changed=False, cmd=args, rc=rc, stderr=err)
    plan = {}
    if out.strip():
        plan = nfu.parse_json(module, out, 'the plan of --dry-run', **result)
    devices = plan.get('devices', [])
    result.update(plan=devices, not_found=plan.get('not_found', []))
    if 'image' in plan:
        result['image'] = plan['image']
    result['changed'] = any(device.get('action') == 'update' for device in devices)
    if rc != nfu.EXIT_DONE:
        missing = ['%s: not found' % target for target in result['not_found']]
        module.fail_json(msg=nfu.failure_message('flash', rc, err, missing), **result)
    module.exit_json(**result)


def update(module):
    args = flash_args(module) + ['--format', 'json']
    rc, out, err = nfu.run(module, args)
    result = dict(changed=False, cmd=args, rc=rc, stderr=err)
    if not out.strip():
        # nfu stopped before the update (bad input, fewer devices than
        # expected): nothing sent, its message says why.
        module.fail_json(msg=nfu.failure_message('flash', rc, err, []), **result)
    report = nfu.parse_json(module, out, 'the report', **result)
    devices = report.get('devices', [])
    result.update(devices=devices, summary=report.get('summary', {}), image=report.get('image'),
                  not_found=nfu.not_found_of(report, devices))
    result['changed'] = any(device.get('result') not in UNTOUCHED for device in devices)
    failures = nfu.describe_failures(devices, 'result', DONE)
    if rc != nfu.EXIT_DONE or failures:
        result['failed_devices'] = failures
        module.fail_json(msg=nfu.failure_message('flash', rc, err, failures), **result)
    module.exit_json(**result)


def main():
    module = AnsibleModule(argument_spec=DECLARED_OPTIONS, supports_check_mode=True)
    if not nfu.targeting_given(module.params):
        module.fail_json(msg='nfu_flash: no devices named: give all, ip, mac, serial or filter')
    if module.check_mode:
        dry_run(module)
    update(module)


if __name__ == '__main__':
    main()
