#!/usr/bin/env bash
# Builds the libFuzzer targets with clang under AddressSanitizer and UndefinedBehaviorSanitizer and
# runs each for the given number of seconds, seeded with the document fixtures: fuzz.sh <seconds>
# The fuzzers' own log goes to a file that is shown only when a target fails.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seconds=${1:?usage: fuzz.sh <seconds>}
out="$root/build-fuzz"
mkdir -p "$out"

compiler=clang++-14
flags=(-std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all
       -fno-omit-frame-pointer -I"$root")
document="$root/document"
fixtures="$root/tests/data/document"

build() { # build <target> <libraries...> -- <sources...>
  local target=$1
  shift
  local libraries=()
  while [[ $1 != -- ]]; do libraries+=("$1"); shift; done
  shift
  "$compiler" "${flags[@]}" "$@" "${libraries[@]}" -o "$out/$target"
}

run() { # run <target> <seed files...>
  local target=$1
  shift
  local corpus="$out/$target-corpus"
  mkdir -p "$corpus"
  cp "$@" "$corpus/"
  local log="$out/$target.log"
  echo "  $target: ${seconds}s"
  if ! (cd "$out" && LSAN_OPTIONS="suppressions=$root/tests/lsan-suppressions.txt" "./$target" -max_total_time="$seconds" -rss_limit_mb=4096 -timeout=25 \
          -max_len=65536 "$corpus") > "$log" 2>&1; then
    tail -n 60 "$log"
    echo "$target failed; the whole log is in $log" >&2
    return 1
  fi
}

echo "== Fuzzing, ${seconds}s a target"
build rtf_to_text_fuzzer -- "$root/tests/fuzz/rtf_to_text_fuzzer.cpp" \
  "$document/rtf/rtf_to_text.cpp" "$document/rtf/rtf_code_pages.cpp" "$document/rtf/rtf_keywords.cpp" "$document/text_encoding.cpp"
build office_package_fuzzer $(pkg-config --libs libzip expat zlib libdeflate) -- "$root/tests/fuzz/office_package_fuzzer.cpp" \
  "$document/office/office_package_text.cpp" "$document/office/office_xml_text.cpp" "$document/office/long_token_filter.cpp" "$document/office/office_open_xml_scanner.cpp" \
  "$document/office/zip_archive.cpp" "$document/office/zip_local_entries.cpp" "$document/text_encoding.cpp" -pthread
build compound_file_fuzzer -- "$root/tests/fuzz/compound_file_fuzzer.cpp" \
  "$document/office/compound_file_directory.cpp" "$document/office/compound_file_text.cpp" "$document/text_encoding.cpp"

web=("$document/web/html_text.cpp" "$document/web/style/css_declarations.cpp" "$document/web/style/css_rules.cpp"
     "$document/web/style/css_selector.cpp" "$document/web/style/css_syntax.cpp" "$document/text_encoding.cpp")
build mime_message_fuzzer $(pkg-config --cflags --libs gmime-3.0 libxml-2.0) -- \
  "$root/tests/fuzz/mime_message_fuzzer.cpp" "$document/mail/mime_message_text.cpp" "$document/mail/mbox_text.cpp" \
  "$document/mail/header_budget.cpp" "$document/mail/mail_signature.cpp" \
  "${web[@]}"
build html_text_fuzzer $(pkg-config --cflags --libs libxml-2.0) -- "$root/tests/fuzz/html_text_fuzzer.cpp" \
  "${web[@]}"
# The OCR libraries are opened by the name the dynamic linker knows them under, as in the build.
soname() { objdump -p "$(pkg-config --variable=libdir "$1")/lib$1.so" | awk '$1 == "SONAME" { print $2 }'; }
# OCR's list of top-level domains, made from the same list as the build makes it.
mkdir -p "$out/generated"
{ grep -E '^[a-z][a-z0-9-]*$' /usr/share/publicsuffix/public_suffix_list.dat
  printf '%s\n' example invalid local localhost onion test; } | LC_ALL=C sort -u | sed 's/.*/"&",/' \
  > "$out/generated/ocr_top_level_domains.inc"
# The files that include qpdf's headers are C++17, as in the build: clang 14 cannot read them as C++20.
pdf_scan_objects=()
for source in pdf_scan_contents pdf_scan_image pdf_stream_sinks; do
  "$compiler" "${flags[@]}" -std=c++17 -DPOINTERHOLDER_TRANSITION=4 -c "$document/pdf/$source.cpp" -o "$out/$source.o"
  pdf_scan_objects+=("$out/$source.o")
done
build pdf_text_fuzzer $(pkg-config --cflags --libs poppler-cpp libqpdf libjpeg) $(pkg-config --cflags tesseract lept) -ldl -pthread \
  -DTESSALY_TESSERACT_LIBRARY="\"$(soname tesseract)\"" -DTESSALY_LEPTONICA_LIBRARY="\"$(soname lept)\"" \
  -I"$out/generated" -DTESSALY_ADDRESS_MODEL_FILE="\"$document/ocr/address_model/address.traineddata\"" -- \
  "$root/tests/fuzz/pdf_text_fuzzer.cpp" "$document/pdf/pdf_text.cpp" "$document/pdf/pdf_pages.cpp" \
  "$document/pdf/tex_math_fonts.cpp" "$document/pdf/pdf_page_ocr.cpp" "$document/pdf/pdf_page_picture.cpp" \
  "${pdf_scan_objects[@]}" "$document/ocr/decoded_picture.cpp" \
  "$document/ocr/jpeg_picture.cpp" "$document/ocr/ocr_pages.cpp" "$document/ocr/ocr_engine.cpp" \
  "$document/ocr/ocr_library.cpp" "$document/ocr/ocr_text.cpp" "$document/ocr/ocr_words.cpp" \
  "$document/ocr/page_preparation.cpp" "$document/ocr/address_rereading.cpp" "$document/ocr/part_rereading.cpp" \
  "$document/ocr/marks_check.cpp" "$document/ocr/small_marks.cpp" "$document/ocr/stroke_shapes.cpp" "$document/ocr/ink_marks.cpp" \
  "$document/ocr/address_model.cpp" "$document/ocr/figure_check.cpp" "$document/page_text.cpp" "$document/text_encoding.cpp"
build pdf_scan_image_fuzzer $(pkg-config --libs libqpdf) -- "$root/tests/fuzz/pdf_scan_image_fuzzer.cpp" \
  "${pdf_scan_objects[@]}"

build archive_reader_fuzzer $(pkg-config --cflags --libs libarchive) -- "$root/tests/fuzz/archive_reader_fuzzer.cpp" \
  "$document/archive/archive_reader.cpp" "$document/archive/member_name.cpp" "$document/archive/packed_kind.cpp"
# Its seeds: the text fixtures packed by the usual tools, made afresh each run.
seeds="$out/archive-seeds"
rm -rf "$seeds" && mkdir -p "$seeds"
(cd "$fixtures" && tar cf "$seeds/set.tar" letter.txt letter.html && tar czf "$seeds/set.tar.gz" letter.txt \
  && tar cJf "$seeds/set.tar.xz" letter.html && zip -q "$seeds/set.zip" letter.txt letter.rtf \
  && gzip -c letter.txt > "$seeds/letter.txt.gz" && bzip2 -c letter.txt > "$seeds/letter.txt.bz2")

run rtf_to_text_fuzzer "$fixtures"/*.rtf
run office_package_fuzzer "$fixtures"/*.docx "$fixtures"/*.xlsx "$fixtures"/*.pptx "$fixtures"/*.odt \
  "$fixtures"/*.ods "$fixtures"/*.odp
run compound_file_fuzzer "$fixtures"/*.doc "$fixtures"/*.xls
run mime_message_fuzzer "$fixtures"/*.eml "$fixtures"/*.mbox
run html_text_fuzzer "$fixtures"/*.html
run pdf_text_fuzzer "$fixtures"/*.pdf
run pdf_scan_image_fuzzer "$fixtures"/scans/*.pdf
run archive_reader_fuzzer "$seeds"/*
