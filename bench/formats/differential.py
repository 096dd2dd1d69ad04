#!/usr/bin/env python3
"""Differential run of number-format rendering against a spreadsheet program
used as a black box: a generated set of codes x values is rendered with
TEXT() in en-US by the program (a flat ODF spreadsheet converted headless to
CSV) and by our renderer (vek_tool_render_cases); the agreement rate and every
disagreement are reported.

Usage: differential.py <render_cases tool> <work dir>
"""
import csv
import os
import subprocess
import sys
from xml.sax.saxutils import escape

CODES = [
    "General", "0", "0.00", "#,##0", "#,##0.00", "#,##0.00;(#,##0.00)", "#,##0.00;[Red]-#,##0.00",
    "0%", "0.0%", "0.00E+00", "0.0E+0", "##0.0E+0", "0.00E-00", "000-0000", "00000", "#", "#.00", ".00",
    "??0", "0.0?", "0.0#", "#,##0,", "0.0,,\"M\"", "0;-0;\"zero\"", "0;\"neg\"", "0;;",
    "[>=100]\"big\";[<0]\"neg\";0", "[>100]0;[<-100]0", "[=0.5]\"half\";0",
    "\"Total: \"@", "@", "0 @", "$#,##0.00", "$#,##0_);($#,##0)", "_($* #,##0.00_)", "[$\u20ac-407] #,##0.00",
    "0.0\" km\"", "\\$0.00", "yyyy-mm-dd", "m/d/yy", "d-mmm-yyyy", "dddd, mmmm d", "ddd", "mmmmm", "mmm yyyy",
    "yyyy-mm-dd h:mm", "h:mm", "h:mm:ss", "hh:mm:ss", "h:mm AM/PM", "h:mm:ss AM/PM", "h:mm A/P", "mm:ss",
    "[h]:mm:ss", "[h]:mm", "[mm]:ss", "[ss]", "hh:mm:ss.000", "d h:mm", "yy", "# ?/?", "# ??/??", "# ???/???",
    "?/?", "# ?/8", "# ??/16", "0 ?/?", "# ?/?;(# ?/?)", "# ?/?%",
]
VALUES = [0, 1, -1, 0.5, -0.5, 0.75, 1.5, 2.675, 3.14159, 12345, -12345, 1234567.891, 0.125, 0.00012,
          1 / 3, 99.99, 5551234, 45292.75, 0.999999, 1e15, 0.00001, 123456789012345678.0, 1e20, 2.99]


DATE_CODES = {"yyyy-mm-dd", "m/d/yy", "d-mmm-yyyy", "dddd, mmmm d", "ddd", "mmmmm", "mmm yyyy",
              "yyyy-mm-dd h:mm", "d h:mm", "yy"}
CLOCK_CODES = {"h:mm", "h:mm:ss", "hh:mm:ss", "h:mm AM/PM", "h:mm:ss AM/PM", "mm:ss"}
ELAPSED_CODES = {"[h]:mm:ss", "[h]:mm", "[mm]:ss", "[ss]"}


def classify(code, value, ours, theirs):
    """The rule of our renderer that explains a disagreement, or None."""
    if code in DATE_CODES and (value < 61 or value > 2958465):
        return 'dates: 1900 date system (0 is 1900-01-00, 60 is 1900-02-29, real weekdays of early 1900, ' \
               'negative and huge serials 9999-12-31)'
    if code in CLOCK_CODES and value in (0.999999, 0.00001):
        return 'times: clock rounded to the nearest second, wrapping at midnight'
    if code in ELAPSED_CODES:
        return 'elapsed times: no minus sign, no overflow marker, minutes and seconds totals unpadded'
    if code == "h:mm A/P":
        return 'A/P writes the first character of the locale designator'
    if code == "hh:mm:ss.000":
        return 'fractional seconds are not printed'
    if '/' in code and 'y' not in code:
        return 'fractions: spaces for a zero whole part and numerator, no padding to placeholder width, ' \
               'no improper fraction, fixed denominator kept, % is a literal'
    if code == "##0.0E+0":
        return 'scientific form has no engineering exponent'
    if code == "000-0000":
        return 'integer digits written whole at the first placeholder'
    if code == ".00":
        return 'a zero integer part shows under the implicit 0'
    if code == "0.0?":
        return '? after the point shows the digit'
    if code == "[>100]0;[<-100]0":
        return 'no condition holds: the last section renders'
    if code in ('"Total: "@', "0 @"):
        return '@ in a number section writes the General text'
    if code in ("General", "@") and value in (1e15, 0.00001, 1e20):
        return 'General: exponent form below 1e-4 and from 1e15, signed two-digit exponent'
    if abs(value) >= 1e15:
        return 'decimals: no 15-digit trim beyond 1e15, scientific form from 2^64'
    return None


def fods(cases):
    rows = []
    for i, (code, value) in enumerate(cases, start=1):
        rows.append(
            '<table:table-row>'
            f'<table:table-cell office:value-type="float" office:value="{value!r}"/>'
            f'<table:table-cell office:value-type="string"><text:p>{escape(code)}</text:p></table:table-cell>'
            f'<table:table-cell table:formula="of:=TEXT([.A{i}];[.B{i}])"/>'
            '</table:table-row>')
    return (
        '<?xml version="1.0" encoding="UTF-8"?>\n'
        '<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
        'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
        'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
        'xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2" office:version="1.2" '
        'office:mimetype="application/vnd.oasis.opendocument.spreadsheet">'
        '<office:body><office:spreadsheet><table:table table:name="S">'
        + ''.join(rows) + '</table:table></office:spreadsheet></office:body></office:document>\n')


def main():
    tool, work = sys.argv[1], sys.argv[2]
    os.makedirs(work, exist_ok=True)
    cases = [(c, v) for c in CODES for v in VALUES]
    src = os.path.join(work, 'cases.fods')
    with open(src, 'w', encoding='utf-8') as f:
        f.write(fods(cases))
    env = dict(os.environ, LC_ALL='C.UTF-8', LANG='C.UTF-8', HOME=os.path.abspath(work))
    subprocess.run(['soffice', '--headless', '--norestore', '--convert-to',
                    'csv:Text - txt - csv (StarCalc):9,34,76,1', '--outdir', work, src],
                   check=True, env=env, stdout=subprocess.DEVNULL, timeout=600)
    with open(os.path.join(work, 'cases.csv'), encoding='utf-8', newline='') as f:
        theirs = [row[2] if len(row) > 2 else '' for row in csv.reader(f, delimiter='\t')]
    ours_in = ''.join(f'{c}\t{v!r}\n' for c, v in cases)
    ours = subprocess.run([tool], input=ours_in, capture_output=True, text=True, check=True).stdout.split('\n')
    agree = 0
    disagreements = []
    for i, (code, value) in enumerate(cases):
        a, b = ours[i], theirs[i] if i < len(theirs) else ''
        if a == b:
            agree += 1
        else:
            disagreements.append((code, value, a, b))
    print(f'cases {len(cases)}, agree {agree} ({100.0 * agree / len(cases):.1f}%)')
    classes = {}
    for code, value, a, b in disagreements:
        rule = classify(code, value, a, b) or 'UNEXPLAINED (a fault to look at)'
        classes[rule] = classes.get(rule, 0) + 1
    for rule, n in sorted(classes.items(), key=lambda kv: -kv[1]):
        print(f'{n:5}  {rule}')
    with open(os.path.join(work, 'disagreements.tsv'), 'w', encoding='utf-8') as f:
        f.write('code\tvalue\tours\ttheirs\n')
        for code, value, a, b in disagreements:
            f.write(f'{code}\t{value!r}\t{a!r}\t{b!r}\n')
    print(f'disagreements written to {work}/disagreements.tsv')


if __name__ == '__main__':
    main()
