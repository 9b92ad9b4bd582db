#!/usr/bin/env bash
# Makes the document fixtures from the sources beside this script: a letter (source.fodt), a contact
# sheet (source.csv) and a two-slide presentation (source.fodp), each converted by LibreOffice headless
# into the formats the open dialog offers, plus text files in several encodings.
# Needs libreoffice-writer-nogui, libreoffice-calc-nogui and libreoffice-impress-nogui, and for the page
# set in TeX's math fonts (tex-angle-brackets.tex) texlive-latex-base; the tests only read the committed
# results. Run from anywhere: bash tests/data/document/make_fixtures.sh
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

office() {
  soffice -env:UserInstallation="file://$work/profile" --headless "$@" > /dev/null 2>&1
}

cp "$here/source.fodt" "$here/source.csv" "$here/source.fodp" "$work/"
cd "$work"

for target in rtf "doc:MS Word 97" "docx:MS Word 2007 XML" odt pdf; do
  office --convert-to "$target" source.fodt
done
office --convert-to 'pdf:writer_pdf_Export:{"EncryptFile":{"type":"boolean","value":"true"},"DocumentOpenPassword":{"type":"string","value":"secret"}}' \
  --outdir locked source.fodt
for target in "xls:MS Excel 97" "xlsx:Calc MS Excel 2007 XML" ods; do
  office --infilter=CSV:44,34,76 --convert-to "$target" source.csv
done
for target in "pptx:Impress MS PowerPoint 2007 XML" odp; do
  office --convert-to "$target" source.fodp
done

for extension in rtf doc docx odt pdf; do
  cp "source.$extension" "$here/letter.$extension"
done
cp locked/source.pdf "$here/letter-locked.pdf"
for extension in xls xlsx ods; do
  cp "source.$extension" "$here/contacts.$extension"
done
for extension in pptx odp; do
  cp "source.$extension" "$here/slides.$extension"
done

# A short letter in the encodings a text file may have.
text='Dear customer, please write to alice.smith@example.com.
Zoë Müller (zoe.mueller@example.de) answers in German.'
printf '%s\n' "$text" > "$here/letter.txt"
printf '\xEF\xBB\xBF%s\n' "$text" > "$here/letter-utf8-bom.txt"
{ printf '\xFF\xFE'; printf '%s\n' "$text" | iconv -f UTF-8 -t UTF-16LE; } > "$here/letter-utf16le-bom.txt"
printf '%s\n' "$text" | iconv -f UTF-8 -t UTF-16LE > "$here/letter-utf16le.txt"
{ printf '\xFE\xFF'; printf '%s\n' "$text" | iconv -f UTF-8 -t UTF-16BE; } > "$here/letter-utf16be-bom.txt"
cat > "$here/letter.html" <<'HTML'
<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Letter</title></head>
<body><p>Dear customer, please write to <b>alice.smith@example.com</b>.</p>
<p>Orders: <a href="mailto:office@example.com">our office</a>.</p></body></html>
HTML

# A page set by pdflatex in TeX's math fonts, with a fixed date so the PDF is made alike each time.
cp "$here/tex-angle-brackets.tex" "$work/"
(cd "$work" && SOURCE_DATE_EPOCH=1700000000 FORCE_SOURCE_DATE=1 \
  pdflatex -interaction=nonstopmode tex-angle-brackets.tex > /dev/null)
cp "$work/tex-angle-brackets.pdf" "$here/"
