#!/usr/bin/env bash
# Makes po/loftan.pot again from the sources with xgettext (the page's texts, the glossary's
# English, our C++ texts, the launcher's dialogs, the desktop entry, the AppStream data), and
# merges it into every po/*.po with msgmerge (new texts come in untranslated, changed ones
# fuzzy), so translators work on the current texts. Run it after changing a text of ours; a
# test holds the committed template to the sources.
#
#   scripts/po_update.sh           update po/loftan.pot and po/*.po
#   scripts/po_update.sh --pot OUT only write the template, to OUT (what the test compares)
set -euo pipefail
source "$(dirname "$0")/common.sh"

out=po/loftan.pot
merge=true
case "$#:${1:-}" in
  0:) ;;
  2:--pot) out=$2; merge=false ;;
  *) usage "[--pot OUT]" ;;
esac

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# The glossary's English as entries "glossary.ID", each on its row's own line, so the
# template's references name the glossary's rows.
mkdir -p "$tmp/docs"
$python - docs/glossary.tsv "$tmp/docs/glossary.tsv" <<'EOF'
import json, sys
lines = open(sys.argv[1], encoding='utf-8').read().split('\n')
out = []
for number, line in enumerate(lines):
    fields = line.split('\t')
    if line.startswith('#') or len(fields) != 4 or number == 0 or fields[0] == 'id':
        out.append('')
        continue
    flag = '/* xgettext:python-brace-format */ ' if '{' in fields[3] else ''
    out.append('%sN_(%s, %s);' % (flag, json.dumps('glossary.' + fields[0]),
                                  json.dumps(fields[3].strip(), ensure_ascii=False)))
open(sys.argv[2], 'w', encoding='utf-8').write('\n'.join(out))
EOF

common=(--from-code=UTF-8 --add-comments --add-location=file --package-name=Loftan
        --copyright-holder="Loftan's authors")
xgettext "${common[@]}" -L JavaScript --keyword= --keyword=N_:1c,2 -o "$tmp/page.pot" \
  src/platform/backends/web/page/js/strings.js
(cd "$tmp" && xgettext "${common[@]}" -L JavaScript --keyword= --keyword=N_:1c,2 \
  -o glossary.pot docs/glossary.tsv)
# The C++ texts of ours: every file under src/ that calls Tr or TrIn (base/translation.h), or
# the runner's Say and Marked (platform/backends/headless/say.h).
mapfile -t cxx < <(grep -rlE --include='*.cpp' --include='*.h' '\<(Tr|TrIn|Say|Marked)\(' src |
  LC_ALL=C sort)
xgettext "${common[@]}" --force-po -L C++ --keyword= --keyword=Tr:1c,2 --keyword=TrIn:2c,3 \
  --keyword=Say:1c,2 --keyword=Marked:1c,2 -o "$tmp/cxx.pot" "${cxx[@]}"
# Their {name} placeholders are held to the English by msgfmt --check: each text with one is
# flagged python-brace-format (xgettext takes a flag comment only on the string's own line).
$python - "$tmp/cxx.pot" <<'EOF'
import re, sys
blocks = open(sys.argv[1], encoding='utf-8').read().split('\n\n')
for number, block in enumerate(blocks):
    msgid = block.partition('\nmsgid ')[2].partition('\nmsgstr')[0]
    if number == 0 or not re.search(r'\{\w+\}', msgid) or 'python-brace-format' in block:
        continue
    lines = block.split('\n')
    flags = [i for i, line in enumerate(lines) if line.startswith('#, ')]
    if flags:
        lines[flags[0]] += ', python-brace-format'
    else:
        lines.insert(next(i for i, line in enumerate(lines) if not line.startswith('#')),
                     '#, python-brace-format')
    blocks[number] = '\n'.join(lines)
open(sys.argv[1], 'w', encoding='utf-8').write('\n\n'.join(blocks))
EOF
# The Windows Start-menu entries (loftan.exe's string resources).
xgettext "${common[@]}" -L C --keyword= --keyword=NC_:1c,2 -o "$tmp/shortcuts.pot" \
  packaging/windows/shortcuts.rc.in
# The launcher's dialogs, the menu entry and the software centres' text.
xgettext "${common[@]}" -L Shell -o "$tmp/launcher.pot" packaging/loftan-launch
xgettext "${common[@]}" -L Desktop -o "$tmp/desktop.pot" packaging/loftan.desktop.in
# The AppStream rules gettext ships (xgettext picks them by name only for *.metainfo.xml).
its=$(ls /usr/share/gettext*/its/metainfo.its | head -n 1)
xgettext "${common[@]}" --its="$its" -o "$tmp/metainfo.pot" packaging/metainfo.xml.in
msgcat --use-first -o "$tmp/loftan.pot" "$tmp/page.pot" "$tmp/glossary.pot" "$tmp/cxx.pot" \
  "$tmp/launcher.pot" "$tmp/desktop.pot" "$tmp/metainfo.pot" "$tmp/shortcuts.pot"
# One fixed creation date: the template changes only when a text does.
sed -i -e 's/^"POT-Creation-Date: .*\\n"$/"POT-Creation-Date: 2027-01-01 00:00+0000\\n"/' \
  -e "s/^# SOME DESCRIPTIVE TITLE\.$/# Loftan's texts around its picture (the program's own are never translated)./" \
  "$tmp/loftan.pot"
cp "$tmp/loftan.pot" "$out"

if $merge; then
  for po in po/*.po; do
    msgmerge --quiet --update --backup=none --no-fuzzy-matching --add-location=file "$po" "$out"
    # A text gone from the sources leaves no obsolete entry behind.
    msgattrib --no-obsolete --add-location=file -o "$po" "$po"
  done
fi
