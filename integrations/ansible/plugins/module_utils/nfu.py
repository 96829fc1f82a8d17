# -*- coding: utf-8 -*-
# What the modules of this collection share: the options every module has,
# the targets as nfu names them, running nfu and reading its JSON.
#
# nfu's exit status: 0 done, 1 failed (a device failed, a target not found,
# fewer devices than expected), 2 bad input (nothing sent beyond perhaps the
# scan), 130 interrupted.

from __future__ import absolute_import, division, print_function

__metaclass__ = type

import json
import os
import shlex

EXIT_DONE = 0
EXIT_FAILED = 1
EXIT_BAD_INPUT = 2
EXIT_INTERRUPTED = 130

# Options of every module (plugins/doc_fragments/nfu.py documents them).
COMMON_OPTIONS = dict(
    nfu=dict(type='str', default='nfu'),
    targets=dict(type='list', elements='str', default=[]),
    interface=dict(type='str'),
)

# The devices a module acts on (doc fragment nfu.targeting).
TARGETING_OPTIONS = dict(
    all=dict(type='bool', default=False),
    ip=dict(type='list', elements='str', default=[]),
    mac=dict(type='list', elements='str', default=[]),
    serial=dict(type='list', elements='int', default=[]),
    filter=dict(type='str'),
    expect=dict(type='int'),
)


def targeting_given(params):
    """Whether the task names any device: nfu refuses a command that does not."""
    return bool(params['all'] or params['ip'] or params['mac'] or params['serial'] or params['filter'] is not None)


def declared_options(*groups):
    """The options a module declares to AnsibleModule: the common ones and `groups`."""
    merged = dict(COMMON_OPTIONS)
    for group in groups:
        merged.update(group)
    return merged


def command(module, name):
    """nfu and its options before the command: quiet, so that standard error
    holds nfu's errors alone, and the scan options."""
    try:
        args = shlex.split(module.params['nfu'])
    except ValueError as error:
        module.fail_json(msg="nfu: cannot read the command %r: %s" % (module.params['nfu'], error))
    if not args:
        module.fail_json(msg="nfu: no command given")
    args[0] = os.path.expanduser(args[0])
    args.append('--quiet')
    if module.params['interface']:
        args += ['--interface', module.params['interface']]
    for target in module.params['targets']:
        args += ['--target', target]
    args.append(name)
    return args


def targeting(params):
    """The targets of flash, identify and set-ip as nfu's options."""
    args = []
    if params['all']:
        args.append('--all')
    for address in params['ip']:
        args += ['--ip', address]
    for mac in params['mac']:
        args += ['--mac', mac]
    for serial in params['serial']:
        args += ['--serial', str(serial)]
    if params['filter'] is not None:
        args += ['--filter', params['filter']]
    if params['expect'] is not None:
        args += ['--expect', str(params['expect'])]
    return args


def run(module, args):
    """Runs nfu; a command that cannot be started fails the task. The
    arguments go to nfu as they are (a filter may hold '$' or '~')."""
    try:
        rc, out, err = module.run_command(args, check_rc=False, expand_user_and_vars=False,
                                          handle_exceptions=False)
    except (OSError, IOError) as error:
        module.fail_json(msg="nfu: cannot run %s: %s" % (args[0], error.strerror or error), cmd=args)
    return rc, out, err


def errors_of(err):
    """nfu's messages on standard error, as one text."""
    lines = [line.strip() for line in err.splitlines() if line.strip()]
    return '; '.join(lines)


def parse_json(module, text, what, **result):
    try:
        return json.loads(text)
    except ValueError as error:
        module.fail_json(msg="nfu: %s is not the JSON expected: %s" % (what, error), **result)


def describe(device):
    """A device as people name it, from what is known of it: 'Stage Left
    (10.77.0.11, MAC 00:50:C2:00:00:01, serial 1002)'; a target not found by
    what it was given as."""
    where = []
    if device.get('ip'):
        where.append(device['ip'])
    if device.get('mac'):
        where.append('MAC ' + device['mac'])
    if device.get('serial') is not None:
        where.append('serial %s' % device['serial'])
    text = ', '.join(where) or 'a device'
    name = device.get('name')
    return '%s (%s)' % (name, text) if name else text


def describe_failures(devices, result_key, done):
    """'Stage Left (...): failed: unable to connect to device' for each device
    whose result is not among `done`."""
    failed = []
    for device in devices:
        result = device.get(result_key)
        if result in done:
            continue
        text = '%s: %s' % (describe(device), result)
        if device.get('message'):
            text += ': ' + device['message']
        failed.append(text)
    return failed


def failure_message(name, rc, err, failures):
    """The task's message when nfu did not succeed: how nfu ended, its own
    words, then the devices that were not done."""
    if rc == EXIT_INTERRUPTED:
        text = 'nfu %s was interrupted' % name
    else:
        text = 'nfu %s ended with exit status %d' % (name, rc)
    errors = errors_of(err)
    if errors:
        text += ': ' + errors
    if failures:
        text += '; devices not done: ' + '; '.join(failures)
    return text


def not_found_of(answer, devices):
    """The targets not found, as given: nfu's own list, or what the records
    whose result says so hold of their target (its address, MAC or serial)."""
    if 'not_found' in answer:
        return list(answer['not_found'])
    found = []
    for device in devices:
        if device.get('result') == 'not-found':
            given = device.get('ip') or device.get('mac') or device.get('serial')
            found.append('' if given is None else str(given))
    return found


def finish_device_command(module, args, rc, out, err, action):
    """Ends the task of nfu's command `action` (identify, set-ip) from its
    JSON: in check mode the plan (changed when some device has the action),
    otherwise the result of each device (changed when some device is done).
    Fails, naming the devices, when nfu did not succeed."""
    result = dict(changed=False, cmd=args, rc=rc, stderr=err)
    answer = {}
    if out.strip():
        answer = parse_json(module, out, "nfu's output", **result)
    if not isinstance(answer, dict):
        module.fail_json(msg="nfu: the output is no JSON object", stdout=out, **result)
    devices = answer.get('devices', [])
    result.update(devices=devices, not_found=not_found_of(answer, devices))
    if module.check_mode:
        result['changed'] = any(device.get('action') == action for device in devices)
        failures = ['%s: not-found' % target for target in result['not_found']]
    else:
        result['summary'] = answer.get('summary', {})
        result['changed'] = any(device.get('result') == 'done' for device in devices)
        failures = describe_failures(devices, 'result', ('done',))
    if rc != EXIT_DONE or failures:
        result['failed_devices'] = failures
        module.fail_json(msg=failure_message(action, rc, err, failures), **result)
    module.exit_json(**result)
