#pragma once

// An options file the program saved compared with the one a user wrote, on their bytes, by Python: what became of
// each line the user wrote, and what the program added.

#include <cstddef>
#include <string>

namespace tidewell::test {

// Arguments: the file as written, as saved, the line break of its lines ("CR", "LF" or "CRLF"; a byte-order mark
// first is the file's own), and one fate a written line: keep, comment (';' put before it), drop, or the hex of the
// line the program writes in its place. Prints every difference, then a count line (SavedOptionsCounts). With
// "--again", two saves of the program and the line break instead, it prints every line of the second that is not
// the line of the first, as "moved [section] key" for a value the program changed as it ran.
inline constexpr const char* kCompareSavedOptionsPy = R"(import sys
BREAKS = {'CR': b'\r', 'LF': b'\n', 'CRLF': b'\r\n'}
BOM = b'\xef\xbb\xbf'
def lines(data, brk):
    bom = data.startswith(BOM)
    parts = (data[3:] if bom else data).split(brk)
    return bom, parts[:-1] if parts[-1] == b'' else parts
def broken(line):
    return b'\r' in line or b'\n' in line
if sys.argv[1] == '--again':
    brk = BREAKS[sys.argv[4]]
    (fbom, first), (sbom, second) = [lines(open(f, 'rb').read(), brk) for f in sys.argv[2:4]]
    if fbom != sbom: print('the byte-order mark is', 'lost' if fbom else 'added')
    if len(first) != len(second): print('%d lines, then %d' % (len(first), len(second)))
    section = b''
    for number, (a, b) in enumerate(zip(first, second), 1):
        if a.startswith(b'['): section = a
        key = a.split(b'=')[0]
        if a == b: continue
        if b'=' in a and b.startswith(key + b'=') and not broken(b):
            print('moved %s %s' % (section.decode(errors='replace'), key.decode(errors='replace')))
        else:
            print('line %d was %r, is %r' % (number, a, b))
    sys.exit(0)
written, saved = (open(f, 'rb').read() for f in sys.argv[1:3])
brk = BREAKS[sys.argv[3]]
fates = open(sys.argv[4], 'rb').read().split()
wbom, wlines = lines(written, brk)
sbom, slines = lines(saved, brk)
if len(fates) != len(wlines): print('%d fates for %d lines' % (len(fates), len(wlines)))
if wbom != sbom: print('the byte-order mark is', 'lost' if wbom else 'added')
if not saved.endswith(brk): print('the saved file does not end with the line break of the file')
for number, line in enumerate(slines, 1):
    if broken(line): print('saved line %d holds another line break: %r' % (number, line))
expected, dropped, counts = [], [], {'keep': 0, 'comment': 0, 'drop': 0, 'written': 0}
for number, (line, fate) in enumerate(zip(wlines, fates), 1):
    fate = fate.decode()
    if fate == 'keep': expected.append((number, line))
    elif fate == 'comment': expected.append((number, b';' + line))
    elif fate == 'drop': dropped.append((number, line))
    else: expected.append((number, bytes.fromhex(fate))); fate = 'written'
    counts[fate] += 1
at, added = 0, []
for number, line in expected:
    found = at
    while found < len(slines) and slines[found] != line: found += 1
    if found == len(slines):
        print('line %d is not in the saved file as %r' % (number, line)); continue
    added += slines[at:found]; at = found + 1
added += slines[at:]
for line in added:
    if any((c < 0x20 and c != 9) or c == 0x7f for c in line): print('the added line %r holds a control byte' % line)
    if line and not (line.startswith(b'[') and line.endswith(b']')) and b'=' not in line:
        print('the added line %r is no setting' % line)
for number, line in dropped:
    if line in saved: print('line %d is still there' % number)
print('kept %(keep)d, made comments %(comment)d, written in use %(written)d, left out %(drop)d' % counts)
)";

// The count line the comparison ends with when every line went as its fate says.
inline std::string SavedOptionsCounts(size_t kept, size_t commented, size_t replaced, size_t dropped) {
  return "kept " + std::to_string(kept) + ", made comments " + std::to_string(commented) + ", written in use " +
         std::to_string(replaced) + ", left out " + std::to_string(dropped) + "\n";
}

// The comparison's name of a line break ("\r\n": "CRLF").
inline std::string LineBreakName(const std::string& eol) {
  return eol == "\r" ? "CR" : eol == "\n" ? "LF" : "CRLF";
}

}  // namespace tidewell::test
