# The count of tools/dos_profile: a DOSBox debugger log of one run, read against the program's
# symbols. Prints the instructions per function, then each DOS call with the instructions before it.
import bisect
import collections
import subprocess
import sys

log, elf = sys.argv[1], sys.argv[2]
symbols = []
for line in subprocess.run(['nm', '-C', '--defined-only', elf], capture_output=True, text=True).stdout.splitlines():
    part = line.split(' ', 2)
    if len(part) == 3 and part[1].lower() in 'tw':
        symbols.append((int(part[0], 16), part[2]))
symbols.sort()
starts = [a for a, _ in symbols]


def function(ip):
    i = bisect.bisect_right(starts, ip) - 1
    return symbols[i][1] if i >= 0 else '?'


def register(line, name):
    k = line.index(name + ':')
    return int(line[k + 4:k + 12], 16)


per_function = collections.Counter()
calls = []
total = since = 0
repeated = None  # a repeated move or store: its steps are the fall of ECX to the next line
with open(log) as f:
    segment = f.readline()[:4]  # the program's code segment: the debugger stops at its entry
    f.seek(0)
    for line in f:
        if line[:4] != segment:
            continue  # DOS and the BIOS
        ip = int(line[5:13], 16)
        text = line[15:70].strip()
        if repeated:
            name, ecx = repeated
            steps = ecx - register(line, 'ECX') if ecx > register(line, 'ECX') else 1
            per_function[name] += steps - 1
            total += steps - 1
            since += steps - 1
            repeated = None
        name = function(ip)
        per_function[name] += 1
        total += 1
        since += 1
        # DOSBox counts a repeated scan or compare as one step; a repeated move or store as many.
        if text.startswith('rep') and 'scas' not in text and 'cmps' not in text:
            repeated = (name, register(line, 'ECX'))
        if text.startswith('int  21'):
            ax = register(line, 'EAX') & 0xFFFF
            calls.append((since, ax, register(line, 'ECX') & 0xFFFF))
            since = 0
            if ax >> 8 == 0x4C:
                break
print(f'instructions of the program: {total}')
for name, n in per_function.most_common(40):
    print(f'{n:9}  {name[:120]}')
print(f'\nDOS calls: {len(calls)}; each with the instructions before it (AX, CX):')
for n, ax, cx in calls:
    print(f'{n:9}  AX={ax:04X} CX={cx}')
